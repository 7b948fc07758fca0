// Table-driven checks for data objects, shared by every data-object test:
// each row sets a key through its typed operation, checks the answer, then
// reads the key back and checks the stored value and that answer too.
//
//   keytable::CheckKeys<int64_t>(obj, {
//       // key, value set, Set answers, value stored, Query answers
//       {1, 43, 8, 0},
//       {6, 9, 0, 6},
//   });
//   keytable::CheckUnknownKeys(obj, {14, 99, -1});
#pragma once

#include "media/core/RynColor.h"
#include "media/core/RynData.h"
#include "media/core/RynPath.h"
#include "media/core/RynRect.h"
#include "media/core/ZAVAudioBase.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace keytable {

// How each value type is set, queried, compared and shown.
template <class T>
struct Ops;

// Only int64_t, RynPath and IndexedFloat offer SetN and QueryN, so the checks ending in N do not
// compile for the other types. IndexedFloat in turn has no plain Set or Query.
template <>
struct Ops<int64_t> {
    static int Set(RynData& d, int key, const int64_t& v) { return d.SetType64(key, v); }
    static int Query(RynData& d, int key, int64_t* v) { return d.QueryType64(key, v); }
    static int SetN(RynData& d, int key, const int64_t& v, unsigned i) { return d.SetType64N(key, v, i); }
    static int QueryN(RynData& d, int key, int64_t* v, unsigned i) { return d.QueryType64N(key, v, i); }
    static bool Equal(const int64_t& a, const int64_t& b) { return a == b; }
    // The sentinel fills the output before a query. It should be a value no row expects: if a row
    // did expect it, a query that answers 0 without writing would pass unnoticed.
    static int64_t Sentinel() { return 0x5A5A5A5A5A5A5A5ALL; }
    static std::string Show(const int64_t& v) { return std::to_string(v); }
};

template <>
struct Ops<RynPath> {
    static int Set(RynData& d, int key, const RynPath& v) { return d.SetTypePath(key, &v); }
    static int Query(RynData& d, int key, RynPath* v) { return d.QueryTypePath(key, v); }
    static int SetN(RynData& d, int key, const RynPath& v, unsigned i) { return d.SetTypePathN(key, &v, i); }
    static int QueryN(RynData& d, int key, RynPath* v, unsigned i) { return d.QueryTypePathN(key, v, i); }
    static bool Equal(const RynPath& a, const RynPath& b) { return a == b; }
    // The three escaped bytes are one non-ASCII character in UTF-8; written as escapes they do not
    // depend on the encoding of this source file.
    static RynPath Sentinel() { return RynPath("sentinel \xE2\x9C\x93"); }
    static std::string Show(const RynPath& v) { return "'" + v.GetUtf8() + "'"; }
};

template <>
struct Ops<RynRect> {
    static int Set(RynData& d, int key, const RynRect& v) { return d.SetTypeRect(key, v); }
    static int Query(RynData& d, int key, RynRect* v) { return d.QueryTypeRect(key, v); }
    static bool Equal(const RynRect& a, const RynRect& b) { return a == b; }
    // Left is below right and top below bottom, so code that puts a rectangle's edges in order
    // leaves this one unchanged.
    static RynRect Sentinel() { return RynRect(-7, -7, 7, 7); }
    static std::string Show(const RynRect& v)
    {
        std::ostringstream s;
        s << "(" << v.left << ", " << v.top << ", " << v.right << ", " << v.bottom << ")";
        return s.str();
    }
};

template <>
struct Ops<ZAVAudioBase> {
    static int Set(RynData& d, int key, const ZAVAudioBase& v) { return d.SetTypeAudioBase(key, v); }
    static int Query(RynData& d, int key, ZAVAudioBase* v) { return d.QueryTypeAudioBase(key, v); }
    static bool Equal(const ZAVAudioBase& a, const ZAVAudioBase& b) { return a == b; }
    // An odd mix of values, so that an output the query did not touch stands out in the failure
    // text.
    static ZAVAudioBase Sentinel() { return ZAVAudioBase(11025, 1, 3, 1, 0, 1); }
    static std::string Show(const ZAVAudioBase& v)
    {
        std::ostringstream s;
        s << v.GetSampleRate() << " Hz, " << v.GetBytesPerSample() << " bytes, " << v.GetChannels()
          << " channels, be " << v.GetBigEndian() << ", float " << v.GetFloat() << ", interleaved "
          << v.GetInterleaved();
        return s.str();
    }
};

template <>
struct Ops<ZAVTimeBase> {
    static int Set(RynData& d, int key, const ZAVTimeBase& v) { return d.SetTypeTimeBase(key, v); }
    static int Query(RynData& d, int key, ZAVTimeBase* v) { return d.QueryTypeTimeBase(key, v); }
    // Built on operator!=, the only comparison these checks ask of ZAVTimeBase.
    static bool Equal(const ZAVTimeBase& a, const ZAVTimeBase& b) { return !(a != b); }
    static ZAVTimeBase Sentinel()
    {
        ZAVTimeBase t(7, 3);
        // The audio rate is not among the constructor's two numbers, so it is set separately to
        // give this part a recognisable value too.
        t.SetAudioRate(8000);
        return t;
    }
    static std::string Show(const ZAVTimeBase& v)
    {
        std::ostringstream s;
        s << v.GetFrameTimeScale() << "/"
          << v.GetFrameDuration() << ", audio "
          << v.GetAudioRate();
        return s.str();
    }
};

template <>
struct Ops<RynColor> {
    static int Set(RynData& d, int key, const RynColor& v) { return d.SetTypeColor(key, v); }
    static int Query(RynData& d, int key, RynColor* v) { return d.QueryTypeColor(key, v); }
    static bool Equal(const RynColor& a, const RynColor& b) { return a == b; }
    static RynColor Sentinel()
    {
        RynColor c;
        // The four components and the space are all different and non-zero, so a swapped or zeroed
        // part can be recognised in the message.
        c.SetValues(1, 2, 3, 4, 6);
        return c;
    }
    static std::string Show(const RynColor& v)
    {
        std::ostringstream s;
        s << "(" << v.GetComponent(0) << ", " << v.GetComponent(1) << ", " << v.GetComponent(2) << ", "
          << v.GetComponent(3) << ") in space " << v.GetSpace();
        return s.str();
    }
};

// Floats are set as float and read back as double (QueryTypeDouble).
template <>
struct Ops<double> {
    static int Set(RynData& d, int key, const double& v) { return d.SetTypeFloat(key, static_cast<float>(v)); }
    static int Query(RynData& d, int key, double* v) { return d.QueryTypeDouble(key, v); }
    // Compared as floats because Set has already narrowed the number. 0.1 comes back as about
    // 0.1000000015, which differs from the double 0.1 but is equal once both are narrowed.
    static bool Equal(const double& a, const double& b) { return static_cast<float>(a) == static_cast<float>(b); }
    // Exactly representable as a float, so narrowing in Equal does not change it.
    static double Sentinel() { return -1234.5; }
    // std::to_string prints six decimals, so two values that differ only beyond them look alike in
    // a failure text: 0.0000001 shows as 0.000000.
    static std::string Show(const double& v) { return std::to_string(v); }
};

// Indexed floats: set and queried as float with an index.
struct IndexedFloat {
    // Wrapped in a type of its own so that Ops can select the indexed float calls; the plain float
    // keys go through Ops<double>.
    float value;
};

template <>
struct Ops<IndexedFloat> {
    static int SetN(RynData& d, int key, const IndexedFloat& v, unsigned i) { return d.SetTypeFloatN(key, v.value, i); }
    static int QueryN(RynData& d, int key, IndexedFloat* v, unsigned i) { return d.QueryTypeFloatN(key, &v->value, i); }
    static bool Equal(const IndexedFloat& a, const IndexedFloat& b) { return a.value == b.value; }
    static IndexedFloat Sentinel() { return {-1234.5f}; }
    static std::string Show(const IndexedFloat& v) { return std::to_string(v.value); }
};

// Filled by position, so the order of the fields is part of every table. {1, 43, 8, 0} sets key 1
// to 43, expects the answer 8, and then expects a query to answer 0 and give the value 0.
template <class T>
struct Row {
    int key;
    T set;              // value given to the typed Set
    int setStatus;      // what Set answers
    // Compared only when queryStatus is 0; for a query expected to fail any value will do here.
    T stored;           // what the typed Query gives afterwards
    int queryStatus = 0;
};

// The index stands second, before the value, so a row copied from a Row table needs it inserted
// after the key.
template <class T>
struct RowN {
    int key;
    unsigned index;
    T set;
    int setStatus;
    T stored;
    int queryStatus = 0;
};

// There is no value to set, so these rows say something about defaults only if they are checked
// before anything changes the object.
template <class T>
struct Default {
    int key;
    T value;
    int queryStatus = 0;
};

template <class T>
struct DefaultN {
    int key;
    unsigned index;
    T value;
    int queryStatus = 0;
};

// Reads one key; on a non-zero answer the output must be left as it was.
template <class T>
void ExpectQuery(RynData& d, int key, const T& expected, int expectedStatus)
{
    T out = Ops<T>::Sentinel();
    int status = Ops<T>::Query(d, key, &out);
    // EXPECT rather than ASSERT, so one wrong answer does not hide the rows after it. The branch
    // below follows the expected status, not the one received, so a wrong status can bring a
    // second failure about the value.
    EXPECT_EQ(status, expectedStatus) << "query of key " << key;
    if (expectedStatus == 0) {
        EXPECT_TRUE(Ops<T>::Equal(out, expected))
            << "key " << key << " holds " << Ops<T>::Show(out) << ", expected " << Ops<T>::Show(expected);
    } else {
        EXPECT_TRUE(Ops<T>::Equal(out, Ops<T>::Sentinel()))
            << "a failed query of key " << key << " changed its output to " << Ops<T>::Show(out);
    }
}

template <class T>
void ExpectQueryN(RynData& d, int key, unsigned index, const T& expected, int expectedStatus)
{
    // The same test as ExpectQuery, made through QueryN; only types whose Ops has that function
    // can be used.
    T out = Ops<T>::Sentinel();
    int status = Ops<T>::QueryN(d, key, &out, index);
    EXPECT_EQ(status, expectedStatus) << "query of key " << key << " row " << index;
    if (expectedStatus == 0) {
        EXPECT_TRUE(Ops<T>::Equal(out, expected)) << "key " << key << " row " << index << " holds "
                                                  << Ops<T>::Show(out) << ", expected " << Ops<T>::Show(expected);
    } else {
        EXPECT_TRUE(Ops<T>::Equal(out, Ops<T>::Sentinel()))
            << "a failed query of key " << key << " row " << index << " changed its output";
    }
}

// Values of a freshly initialised object.
template <class T>
void CheckDefaults(RynData& d, const std::vector<Default<T>>& rows)
{
    for (const Default<T>& r : rows) {
        // ExpectQuery reports failures at its own lines, which are the same for all rows; the
        // trace adds the key concerned and ends with each pass of the loop.
        SCOPED_TRACE("default of key " + std::to_string(r.key));
        ExpectQuery<T>(d, r.key, r.value, r.queryStatus);
    }
}

template <class T>
void CheckDefaultsN(RynData& d, const std::vector<DefaultN<T>>& rows)
{
    for (const DefaultN<T>& r : rows) {
        SCOPED_TRACE("default of key " + std::to_string(r.key) + " row " + std::to_string(r.index));
        ExpectQueryN<T>(d, r.key, r.index, r.value, r.queryStatus);
    }
}

// Rows run in order on the same object, so a row may rely on earlier ones.
template <class T>
void CheckKeys(RynData& d, const std::vector<Row<T>>& rows)
{
    for (const Row<T>& r : rows) {
        SCOPED_TRACE("key " + std::to_string(r.key) + " set to " + Ops<T>::Show(r.set));
        // The query follows even when the set is expected to be refused. Such a row gives the
        // former value as stored, which proves that the refused set changed nothing.
        EXPECT_EQ(Ops<T>::Set(d, r.key, r.set), r.setStatus) << "set of key " << r.key;
        ExpectQuery<T>(d, r.key, r.stored, r.queryStatus);
    }
}

template <class T>
void CheckKeysN(RynData& d, const std::vector<RowN<T>>& rows)
{
    for (const RowN<T>& r : rows) {
        SCOPED_TRACE("key " + std::to_string(r.key) + " row " + std::to_string(r.index) + " set to " +
                     Ops<T>::Show(r.set));
        // RowN lists the index before the value, while SetN takes the value first; the two orders
        // must not be mixed up, as an int64_t value and an index convert into each other silently.
        EXPECT_EQ(Ops<T>::SetN(d, r.key, r.set, r.index), r.setStatus) << "set of key " << r.key;
        ExpectQueryN<T>(d, r.key, r.index, r.stored, r.queryStatus);
    }
}

// After copying, every listed key of the target reads as in the source.
template <class T>
void CheckSameValues(RynData& source, RynData& target, const std::vector<int>& keys)
{
    // The two objects are compared with each other and not with a table, so give the source values
    // that differ from the defaults first; otherwise a copy that does nothing would pass as well.
    for (int key : keys) {
        T a = Ops<T>::Sentinel();
        T b = Ops<T>::Sentinel();
        // Both queries must answer 0. Without this, two failed queries would leave two equal
        // sentinels, and the comparison below would succeed.
        EXPECT_EQ(Ops<T>::Query(source, key, &a), 0) << "source key " << key;
        EXPECT_EQ(Ops<T>::Query(target, key, &b), 0) << "target key " << key;
        EXPECT_TRUE(Ops<T>::Equal(a, b)) << "key " << key << ": " << Ops<T>::Show(a) << " vs " << Ops<T>::Show(b);
    }
}

// Keys a class does not define answer 3 through every typed operation and
// change nothing, neither the object nor the caller's output.
inline void CheckUnknownKeys(RynData& d, const std::vector<int>& keys)
{
    for (int key : keys) {
        SCOPED_TRACE("undefined key " + std::to_string(key));
        // The values set are arbitrary, since only the refusal counts. The value handed to
        // ExpectQuery is not compared either: with status 3 expected, it checks that the sentinel
        // is still in place.
        EXPECT_EQ(Ops<int64_t>::Set(d, key, 1), 3);
        ExpectQuery<int64_t>(d, key, 0, 3);
        EXPECT_EQ(Ops<RynPath>::Set(d, key, RynPath("x")), 3);
        ExpectQuery<RynPath>(d, key, RynPath(), 3);
        EXPECT_EQ(Ops<RynRect>::Set(d, key, RynRect(1, 2, 3, 4)), 3);
        ExpectQuery<RynRect>(d, key, RynRect(), 3);
        EXPECT_EQ(Ops<ZAVAudioBase>::Set(d, key, ZAVAudioBase()), 3);
        ExpectQuery<ZAVAudioBase>(d, key, ZAVAudioBase(), 3);
        EXPECT_EQ(Ops<ZAVTimeBase>::Set(d, key, ZAVTimeBase()), 3);
        ExpectQuery<ZAVTimeBase>(d, key, ZAVTimeBase(), 3);
        EXPECT_EQ(Ops<RynColor>::Set(d, key, RynColor()), 3);
        ExpectQuery<RynColor>(d, key, RynColor(), 3);
        EXPECT_EQ(Ops<double>::Set(d, key, 1.0), 3);
        ExpectQuery<double>(d, key, 0.0, 3);
        // Metadata has no Ops, so only the answers are checked here. With a null value an
        // undefined key must still give 3, so a class under test may not answer success just
        // because there is nothing to copy.
        EXPECT_EQ(d.SetTypeMetadata(key, nullptr), 3);
        EXPECT_EQ(d.QueryTypeMetadata(key, nullptr), 3);
    }
}

// Indexed keys a class does not define answer 3 (or 8 where the class
// checks the row first, which the caller states) for every row asked.
inline void CheckUnknownKeysN(RynData& d, const std::vector<int>& keys, unsigned index, int status = 3)
{
    for (int key : keys) {
        SCOPED_TRACE("undefined indexed key " + std::to_string(key));
        // Only queries are made for indexed keys, no sets, and each call tries a single index; to
        // cover several rows, call this once for each.
        ExpectQueryN<int64_t>(d, key, index, 0, status);
        ExpectQueryN<RynPath>(d, key, index, RynPath(), status);
        ExpectQueryN<IndexedFloat>(d, key, index, IndexedFloat{0}, status);
    }
}

} // namespace keytable
