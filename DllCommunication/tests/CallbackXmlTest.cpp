/*
 * Checks the conversion of the relay's JSON delivery reports into the XML follow-up file. A table
 * of cases compares the converted text, encoded as Windows-1252, byte for byte with the expected
 * file. A second test feeds in texts that are not a JSON object and expects the same error from
 * the converter and the file writer, with no file left behind.
 */
#include <gtest/gtest.h>

#include "DllCommunication/ConvertJsonCallBackToXML.h"

#include <QFile>
#include <QTemporaryDir>

namespace {
const QByteArray kHead = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n";

// Puts its arguments in unescaped, so a case must pass text already escaped for XML, such as
// &quot; for a quote.
QByteArray Record(const char *id, const char *dest, const char *code, const char *date)
{
    return QByteArray("  <record SmsID=\"") + id + "\" GsmDest=\"" + dest + "\" StatusCode=\"" + code +
           "\" StatusDate=\"" + date + "\"/>\r\n";
}

struct CallbackCase
{
    const char *what;
    QByteArray json;
    QByteArray xml; // Windows-1252 bytes
};

TEST(CallbackXml, ConvertsTheRelayReplyToTheFollowUpFile)
{
    // Rules worth knowing from the rows: status 20 with reason 22 gives code 22, while status 10
    // with reason 0 stays 10. A recipient 32470 gains a plus sign, and one that has it is
    // unchanged. Reports 10, 2 and 1 come out as 1, 2, 10. A count of 9 with one report becomes 1,
    // and a count of 1 with two keeps report 0.
    const CallbackCase cases[] = {
        {"statuses 10 and 20 with reason 22",
         R"({"count":2,"0":{"uuid":"a","recipient":"32470","status":"10","reasoncode":"0","date_time":"d0"},)"
         R"("1":{"uuid":"b","recipient":"+32471","status":"20","reasoncode":"22","date_time":"d1"}})",
         kHead + "<callback record_count=\"2\">\r\n" + Record("a", "+32470", "10", "d0") +
             Record("b", "+32471", "22", "d1") + "</callback>"},
        {"numeric order, other members ignored, numbered text ignored",
         R"({"10":{"uuid":"ten"},"x":{"uuid":"no"},"2":{"uuid":"two"},"1":{"uuid":"one"},"3":"texte","-4":{"uuid":"neg"}})",
         kHead + "<callback record_count=\"3\">\r\n" + Record("one", "", "", "") + Record("two", "", "", "") +
             Record("ten", "", "", "") + "</callback>"},
        {"count as text",
         R"({"count":"3","0":{"uuid":"a"},"1":{"uuid":"b"},"2":{"uuid":"c"}})",
         kHead + "<callback record_count=\"3\">\r\n" + Record("a", "", "", "") + Record("b", "", "", "") +
             Record("c", "", "", "") + "</callback>"},
        {"count as a text that is no number",
         R"({"count":"trois","0":{"uuid":"a"}})", kHead + "<callback record_count=\"0\"/>"},
        {"count larger than the reports", R"({"count":9,"0":{"uuid":"a"}})",
         kHead + "<callback record_count=\"1\">\r\n" + Record("a", "", "", "") + "</callback>"},
        {"count smaller than the reports", R"({"count":1,"1":{"uuid":"b"},"0":{"uuid":"a"}})",
         kHead + "<callback record_count=\"1\">\r\n" + Record("a", "", "", "") + "</callback>"},
        {"date fallback and sender from the first non-empty reference",
         R"({"0":{"uuid":"a","date_time":"","resultdate":"r0","reference":""},)"
         R"("1":{"uuid":"b","resultdate":"r1","date_time":"d1","reference":"Ecole <A&B>"}})",
         kHead + "<callback sender=\"Ecole &lt;A&amp;B&gt;\" record_count=\"2\">\r\n" + Record("a", "", "", "r0") +
             Record("b", "", "", "d1") + "</callback>"},
        {"characters of the code page as one byte, others as ?",
         R"({"0":{"uuid":"é€\"Ω😀"}})",
         kHead + "<callback record_count=\"1\">\r\n" + Record("\xe9\x80&quot;??", "", "", "") + "</callback>"},
        {"numbers read as text", R"({"0":{"uuid":17,"recipient":32470,"status":10}})",
         kHead + "<callback record_count=\"1\">\r\n" + Record("17", "+32470", "10", "") + "</callback>"},
    };
    for (const CallbackCase &c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        const QString xml = ConvertCallbackJsonToXml(QString::fromUtf8(c.json), &error);
        EXPECT_TRUE(error.isEmpty());
        // Compared as bytes because the encoding is under test too: € must be the single byte
        // 0x80, and an emoji, two UTF-16 units, must give one question mark.
        EXPECT_EQ(CallbackWindows1252(xml), c.xml);
    }
}

TEST(CallbackXml, AnythingButAJsonObjectIsInvalid)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.xml"));
    // Covers empty and cut-off text as well as valid JSON of the wrong kind: an array, a text and
    // a number.
    for (const char *json : {"", "[1,2]", "\"texte\"", "{\"count\":", "42"}) {
        SCOPED_TRACE(json);
        QString error;
        EXPECT_TRUE(ConvertCallbackJsonToXml(QString::fromUtf8(json), &error).isEmpty());
        EXPECT_EQ(error, QStringLiteral("JSON invalide"));
        QString writeError;
        EXPECT_FALSE(WriteCallbackXmlFile(QString::fromUtf8(json), file, &writeError));
        EXPECT_EQ(writeError, QStringLiteral("JSON invalide"));
        // The passes share one file name in a new temporary folder, so a file found here could
        // only come from a failed write.
        EXPECT_FALSE(QFile::exists(file));
    }
}
} // namespace
