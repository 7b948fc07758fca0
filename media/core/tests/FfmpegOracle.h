// Runs Debian's ffmpeg on raw frames we wrote, so that pixel layouts are
// checked against a decoder we did not write.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace ffmpeg_oracle {

inline std::string ScratchPath(const std::string& stem)
{
    return std::string(ZAV_TEST_OUT) + "/" + stem + "-" + std::to_string(getpid());
}

inline bool Available()
{
    return system("ffmpeg -version > /dev/null 2>&1") == 0;
}

// Converts one raw frame from inputFormat (an ffmpeg pixel format, or
// "v210" for the v210 demuxer) to outputFormat; empty on failure.
inline std::vector<uint8_t> Convert(const std::vector<uint8_t>& frame, int width, int height,
                                    const std::string& inputFormat, const std::string& outputFormat,
                                    const std::string& filter = "")
{
    const std::string in = ScratchPath("oracle-in-" + inputFormat) + ".raw";
    const std::string out = ScratchPath("oracle-out-" + inputFormat) + ".raw";
    {
        std::ofstream f(in, std::ios::binary);
        f.write(reinterpret_cast<const char*>(frame.data()), static_cast<std::streamsize>(frame.size()));
    }
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    std::string cmd = "ffmpeg -nostdin -loglevel error -y ";
    if (inputFormat == "v210")
        cmd += "-f v210 -video_size " + size;
    else
        cmd += "-f rawvideo -pixel_format " + inputFormat + " -video_size " + size;
    cmd += " -i '" + in + "' -frames:v 1 ";
    if (!filter.empty())
        cmd += "-vf '" + filter + "' ";
    cmd += "-f rawvideo -pix_fmt " + outputFormat + " '" + out + "'";
    std::vector<uint8_t> result;
    if (system(cmd.c_str()) == 0) {
        std::ifstream f(out, std::ios::binary);
        result.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    std::remove(in.c_str());
    std::remove(out.c_str());
    return result;
}

} // namespace ffmpeg_oracle
