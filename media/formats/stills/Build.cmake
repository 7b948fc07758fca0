# The TIFF still-image module reads and writes through libtiff.
find_package(TIFF REQUIRED)
target_link_libraries(zav_mediaformats PUBLIC TIFF::TIFF)
