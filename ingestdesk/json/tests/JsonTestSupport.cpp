// Helpers of the JSON tests (see JsonTestSupport.h).
#include "JsonTestSupport.h"

#include "base/tests/support/ShellCommand.h"

#include <QVariantList>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace JsonTest {

namespace {

std::string hexUtf16(const QString &s)
{
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (const QChar c : s) {
        const ushort u = c.unicode();
        out += hex[(u >> 12) & 15];
        out += hex[(u >> 8) & 15];
        out += hex[(u >> 4) & 15];
        out += hex[u & 15];
    }
    return out;
}

bool isNumber(int t)
{
    return t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::Double;
}

} // namespace

std::string canonical(const QVariant &v)
{
    const int t = v.userType();
    if (!v.isValid())
        return "n";
    if (t == QMetaType::Bool)
        return v.toBool() ? "b1" : "b0";
    if (t == QMetaType::Int || t == QMetaType::LongLong)
        return "i" + std::to_string(v.toLongLong());
    if (t == QMetaType::Double) {
        const double d = v.toDouble();
        quint64 bits;
        std::memcpy(&bits, &d, sizeof bits);
        char buf[20];
        std::snprintf(buf, sizeof buf, "d%016llx", static_cast<unsigned long long>(bits));
        return buf;
    }
    if (t == QMetaType::QString)
        return "s" + hexUtf16(v.toString());
    if (t == QMetaType::QVariantList) {
        std::string out = "[";
        const QVariantList list = v.toList();
        for (int i = 0; i < list.size(); ++i)
            out += (i ? "," : "") + canonical(list.at(i));
        return out + "]";
    }
    if (t == QMetaType::QVariantMap) {
        std::string out = "{";
        const QVariantMap map = v.toMap();
        bool first = true;
        QString previous;
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (!first && it.key() == previous)
                continue; // the earlier value of a repeated key
            out += (first ? "" : ",") + canonical(it.key()) + ":" + canonical(it.value());
            first = false;
            previous = it.key();
        }
        return out + "}";
    }
    return std::string("?") + v.typeName();
}

bool sameValue(const QVariant &a, const QVariant &b)
{
    const int ta = a.userType(), tb = b.userType();
    if (isNumber(ta) && isNumber(tb)) {
        if (ta != QMetaType::Double && tb != QMetaType::Double)
            return a.toLongLong() == b.toLongLong();
        return a.toDouble() == b.toDouble();
    }
    if (ta != tb)
        return false;
    if (ta == QMetaType::QVariantList) {
        const QVariantList la = a.toList(), lb = b.toList();
        if (la.size() != lb.size())
            return false;
        for (int i = 0; i < la.size(); ++i) {
            if (!sameValue(la.at(i), lb.at(i)))
                return false;
        }
        return true;
    }
    if (ta == QMetaType::QVariantMap) {
        const QVariantMap ma = a.toMap(), mb = b.toMap();
        if (ma.size() != mb.size())
            return false;
        for (auto ia = ma.cbegin(), ib = mb.cbegin(); ia != ma.cend(); ++ia, ++ib) {
            if (ia.key() != ib.key() || !sameValue(ia.value(), ib.value()))
                return false;
        }
        return true;
    }
    if (!a.isValid())
        return !b.isValid();
    return a == b;
}

std::vector<std::string> pythonCanonical(const std::vector<std::string> &paths, bool lenient)
{
    const std::string dir = makeTempDir();
    const std::string list = dir + "/paths.txt";
    {
        std::ofstream out(list);
        for (const auto &p : paths)
            out << p << "\n";
    }
    const std::string cmd = std::string(ZAV_PYTHON) + " '" + ZAV_TEST_DIR + "/json_canonical.py' " +
                            (lenient ? "--lenient " : "") + "'" + list + "'";
    std::vector<std::string> lines;
    std::istringstream out(zavtest::RunShell(cmd));
    for (std::string line; std::getline(out, line);)
        lines.push_back(line);
    return lines;
}

std::string testSuiteDir()
{
    return std::string(ZAV_TEST_DIR) + "/data/jsontestsuite/test_parsing";
}

std::string makeTempDir()
{
    std::string tmpl = std::string(ZAV_TEST_OUT) + "/jsonXXXXXX";
    if (!mkdtemp(tmpl.data()))
        ADD_FAILURE() << "mkdtemp failed";
    return tmpl;
}

QByteArray readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return QByteArray(s.data(), int(s.size()));
}

void writeFile(const std::string &path, const QByteArray &data)
{
    std::ofstream out(path, std::ios::binary);
    out.write(data.constData(), data.size());
}

} // namespace JsonTest
