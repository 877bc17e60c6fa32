/*
 * Checks the way from a run's data file to its output: records are read from XML, a job is loaded
 * and prepared into pages, and the pages go to the preview, the printer or a PDF. Most tests build
 * a temporary run folder, then compare the texts and view names of the page model with what the
 * records ask for. Errors of a job are read from its ErrorText, while those of ShowPrintingJob and
 * CreatePrintingPdf are caught as message boxes by a scripted responder. Load must come before
 * Prepare, and Prepare before the pages are read.
 */
#include "platform/printing/PrintingJob.h"
#include "core/base/Messages.h"
#include "platform/printing/tests/PrintingFixture.h"
#include "tests/support/main/PdfPages.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

QStringList PageTexts(const TReportPage &page)
{
    return page.Texts();
}

// The view names that printed something on the page.
QStringList ViewsOn(const TReportPage &page)
{
    // A view with several items is listed once, at the place of its first item, so the result can
    // be compared as an ordered list.
    QStringList views;
    for (const TPageItem &item : page.items)
        if (!views.contains(item.viewName))
            views << item.viewName;
    return views;
}

// The two records differ on purpose in element name, in the case of their attribute names and in
// Cordonnee. Their NumRTF values run against the record order: the first asks for document 1, the
// second for document 0.
const QString kDupont = QStringLiteral(
    R"(<Eleve NomEleve="DUPONT" PrenomEleve="Léa" Adresse="Rue Haute 5" NumRTF="1" Cordonnee="1"/>)");
const QString kMartin =
    QStringLiteral(R"(<Lettre nomeleve="MARTIN" PRENOMELEVE="Marc &amp; Cie" NumRTF="0" Cordonnee="0"/>)");

} // namespace

TEST(PrintingRecords, EveryChildOfTheRootIsARecordOfItsAttributes)
{
    QList<TPrintingRecord> records;
    QString error;
    ASSERT_TRUE(ReadPrintingRecords(PrintingData({kDupont, kMartin}), records, &error))
        << error.toStdString();
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].Element, "Eleve");
    EXPECT_EQ(records[1].Element, "Lettre");
    // The declared ISO-8859-1 is read as such; names compare without case.
    EXPECT_EQ(records[0].Value("prenomeleve"), QStringLiteral("Léa"));
    // The data file holds the entity &amp;, and the value must come back as a plain ampersand.
    EXPECT_EQ(records[1].Value("PrenomEleve"), "Marc & Cie");
    EXPECT_EQ(records[1].Value("NomEleve"), "MARTIN");
    EXPECT_TRUE(records[0].Has("cordonnee"));
    EXPECT_FALSE(records[0].Has("Pays"));
    // A field that is absent reads as an empty text without an error; Has is what tells that it is
    // missing.
    EXPECT_EQ(records[0].Value("Pays"), "");
}

TEST(PrintingRecords, MalformedDataGivesNoRecordAtAll)
{
    const struct
    {
        QByteArray xml;
        QString error;
    } cases[] = {
        // The first record is well formed; the fault comes after it.
        {"<Root>\n<Eleve Nom=\"A\"/>\n<Eleve Nom=\"B\">\n</Root>", "mal formées (ligne 4"},
        {"<Root><Eleve Nom=A/></Root>", "mal formées (ligne 1"},
        {"<Root><Eleve Nom=\"A\"/></Root><Root/>", "mal formées"},
        {"", "mal formées (ligne 1, colonne 0)"},
        {"<?xml version=\"1.0\"?>", "mal formées"},
        {"<!DOCTYPE Root [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
         "<Root><Eleve Nom=\"&b;\"/></Root>",
         "déclaration de type de document"},
    };
    for (const auto &c : cases) {
        // The list starts with one blank record, so finding it empty afterwards proves that a
        // failed read also removes what the caller had in it.
        QList<TPrintingRecord> records{TPrintingRecord{}};
        QString error;
        EXPECT_FALSE(ReadPrintingRecords(c.xml, records, &error)) << c.xml.constData();
        EXPECT_TRUE(records.isEmpty()) << c.xml.constData();
        EXPECT_TRUE(error.contains(c.error)) << c.xml.constData() << " -> " << error.toStdString();
    }
}

// A record with the address block gets it and its body under it; one without
// gets the body alone, higher; each body is the record's document, its
// fields filled from the record.
TEST(PrintingJob, EachRecordPrintsItsDocumentWithOrWithoutTheAddress)
{
    PrintingRunFolder run;
    TPrintingJob job;
    // NumRTF counts from zero: DUPONT asks for 1 and gets "Madame [NomEleve].", MARTIN asks for 0
    // and gets "Bonjour [PrenomEleve].". Had the documents been dealt out in record order, the two
    // texts would be swapped.
    ASSERT_TRUE(
        job.Load(run.Write(PrintingTestTemplate(), PrintingData({kDupont, kMartin}),
                           {PrintingRtf("Bonjour [PrenomEleve]."), PrintingRtf("Madame [NomEleve].")})))
        << job.ErrorText().toStdString();
    ASSERT_TRUE(job.Report().Prepare()) << job.Report().ErrorText().toStdString();
    const auto &pages = job.Report().Pages();
    ASSERT_EQ(pages.size(), 2u);

    EXPECT_EQ(PageTexts(pages[0]), (QStringList{"DUPONT", "Rue Haute 5", "Madame DUPONT."}));
    EXPECT_EQ(ViewsOn(pages[0]), (QStringList{"Nom", "Coordonnees_SiCordonnee", "MyRTF_SiCordonnee"}));
    EXPECT_EQ(PageTexts(pages[1]), (QStringList{"MARTIN", "Bonjour Marc & Cie."}));
    EXPECT_EQ(ViewsOn(pages[1]), (QStringList{"Nom", "MyRTF_SansCordonnee"}));
    const TPageItem *under = pages[0].FindText("Madame DUPONT.");
    const TPageItem *higher = pages[1].FindText("Bonjour Marc & Cie.");
    ASSERT_TRUE(under && higher);
    // The template puts the two bodies at 60 and 24. Only their order is compared, which leaves
    // the test free of page margins and units.
    EXPECT_GT(under->rect.top(), higher->rect.top());
}

TEST(PrintingJob, MissingOrUnreadableInputsLoadNothing)
{
    const QByteArray good = PrintingData({kDupont});
    const struct
    {
        const char *what;
        QByteArray json;
        QByteArray data;
        QList<QByteArray> rtfs;
        // The last case announces two documents while only rtf0.rtf is written, so the error must
        // name rtf1.rtf.
        int documents; // -1: as many as written
        // The template file is still written in this case; only its path is emptied.
        bool noTemplate;
        QString error;
    } cases[] = {
        {"no template", PrintingTestTemplate(), good, {"a", "b"}, -1, true, "Aucun modèle"},
        {"template", "{\"pages\": 3}", good, {"a", "b"}, -1, false, "Modèle de rapport « modele.json »"},
        {"data", PrintingTestTemplate(), "<Root><Eleve", {"a", "b"}, -1, false, "mal formées"},
        {"no record", PrintingTestTemplate(), PrintingData({}), {"a"}, -1, false, "aucun enregistrement"},
        {"rich text", PrintingTestTemplate(), good, {"a"}, 2, false, "rtf1.rtf"},
    };
    for (const auto &c : cases) {
        PrintingRunFolder run;
        TPrintingFiles files = run.Write(c.json, c.data, c.rtfs);
        if (c.documents >= 0)
            files.Documents = c.documents;
        if (c.noTemplate)
            files.TemplatePath.clear();
        TPrintingJob job;
        EXPECT_FALSE(job.Load(files)) << c.what;
        EXPECT_TRUE(job.ErrorText().contains(c.error)) << c.what << ": " << job.ErrorText().toStdString();
    }
}

TEST(PrintingJob, ARecordAskingForADocumentNotGivenPrintsNothing)
{
    // With two documents the valid numbers are 0 and 1. So "2" is just past the end, "-1" is
    // before the start and "deux" is not a number.
    for (const QString number : {"2", "-1", "deux"}) {
        PrintingRunFolder run;
        const QString record =
            QStringLiteral(R"(<Eleve NomEleve="A" NumRTF="%1" Cordonnee="0"/>)").arg(number);
        TPrintingJob job;
        // Loading succeeds, because the number a record asks for is checked only when the report
        // is prepared.
        ASSERT_TRUE(job.Load(run.Write(PrintingTestTemplate(), PrintingData({kMartin, record}),
                                       {PrintingRtf("un"), PrintingRtf("deux")})));
        EXPECT_FALSE(job.Report().Prepare()) << number.toStdString();
        // The first record is good, but its page is not kept either: a failed Prepare leaves no
        // partial letter run. The message counts records from 1, hence "enregistrement 2".
        EXPECT_TRUE(job.Report().Pages().empty());
        EXPECT_TRUE(job.Report().ErrorText().contains(
            QStringLiteral("L'enregistrement 2 demande le document « %1 », mais 2 document(s)").arg(number)))
            << job.Report().ErrorText().toStdString();
    }
}

// ShowRepport's preview flag picks the preview or the printer; the title is
// the job's. A failed load shows its error and reaches neither.
TEST(PrintingJob, ShowGoesToThePreviewOrThePrinter)
{
    struct Seen
    {
        QString handler, title;
        size_t pages = 0;
    };
    QList<Seen> seen;
    auto recorder = [&seen](const QString &name) {
        // The name is captured by value because the handler outlives this call. The list is
        // captured by reference, so the handlers must not be used after the test.
        return [&seen, name](TReportDocument &document) {
            // The page count is taken inside the handler, which shows that the document is already
            // prepared when it arrives there.
            seen << Seen{name, document.JobTitle(), document.Pages().size()};
            return true;
        };
    };
    SetReportPreviewHandler(recorder("aperçu"));
    SetReportPrintHandler(recorder("imprimante"));

    PrintingRunFolder run;
    const TPrintingFiles files = run.Write(PrintingTestTemplate(), PrintingData({kDupont, kMartin}),
                                           {PrintingRtf("a"), PrintingRtf("b")});
    EXPECT_TRUE(ShowPrintingJob("Lettres", files, true));
    EXPECT_TRUE(ShowPrintingJob("", files, false));
    {
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        TPrintingFiles broken = files;
        // Two rich texts were written, so the third one announced, rtf2.rtf, is missing.
        broken.Documents = 3;
        EXPECT_FALSE(ShowPrintingJob("Lettres", broken, true));
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown()[0].kind, MessageKind::Error);
        EXPECT_TRUE(boxes.Shown()[0].text.contains("rtf2.rtf"));
    }
    SetReportPreviewHandler(nullptr);
    SetReportPrintHandler(nullptr);

    // Three calls were made but only two are recorded: the one that failed to load reached neither
    // handler.
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].handler, "aperçu");
    EXPECT_EQ(seen[0].title, "Lettres");
    EXPECT_EQ(seen[0].pages, 2u);
    EXPECT_EQ(seen[1].handler, "imprimante");
    EXPECT_EQ(seen[1].title, "Essai"); // the template's, without a title
}

// The PDF has the page model's pages: one a record, and as many as a body
// longer than a page flows over.
TEST(PrintingJob, PdfHasTheRecordsPages)
{
    // Sixty paragraphs are far more than the small test page can hold, so the body has to flow
    // over.
    QString longBody;
    for (int i = 1; i <= 60; ++i)
        longBody += QStringLiteral("Ligne %1 du courrier.\\par ").arg(i);
    const struct
    {
        QStringList records;
        QByteArray rtf;
        int pages; // 0: more than one
    } cases[] = {
        {{kMartin}, PrintingRtf("Court."), 1},
        {{kMartin, kMartin, kMartin}, PrintingRtf("Court."), 3},
        {{kMartin}, PrintingRtf(longBody), 0},
    };
    for (const auto &c : cases) {
        PrintingRunFolder run;
        const TPrintingFiles files = run.Write(PrintingTestTemplate(), PrintingData(c.records), {c.rtf});
        TPrintingJob job;
        ASSERT_TRUE(job.Load(files));
        ASSERT_TRUE(job.Report().Prepare());
        const auto &pages = job.Report().Pages();
        if (c.pages > 0) {
            EXPECT_EQ(int(pages.size()), c.pages);
        } else {
            EXPECT_GT(pages.size(), 1u);
            // Finding the last line on the last page and not on the first shows that the body went
            // on, rather than being cut or repeated.
            EXPECT_TRUE(pages.back().Texts().contains("Ligne 60 du courrier."));
            EXPECT_FALSE(pages.front().Texts().contains("Ligne 60 du courrier."));
        }
        const QString pdf = run.Path("sortie.pdf");
        EXPECT_TRUE(CreatePrintingPdf(files, pdf));
        // CreatePrintingPdf is given the files and not the job above, so the PDF comes from a load
        // of its own and its page count is an independent check.
        EXPECT_EQ(PdfFilePageCount(pdf), int(pages.size()));
    }
}

TEST(PrintingJob, PdfFailuresAreShownAndLeaveNoFile)
{
    const struct
    {
        const char *pdf;
        QString error;
    } cases[] = {
        {"", "Aucun fichier PDF"},
        {"absent/sortie.pdf", "Le fichier PDF"},
    };
    for (const auto &c : cases) {
        PrintingRunFolder run;
        // An empty name must stay an empty path. Passing it to run.Path would give the folder
        // itself, which is a different failure.
        const QString pdf = *c.pdf ? run.Path(c.pdf) : QString();
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        EXPECT_FALSE(CreatePrintingPdf(
            run.Write(PrintingTestTemplate(), PrintingData({kMartin}), {PrintingRtf("a")}), pdf));
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_TRUE(boxes.Shown()[0].text.contains(c.error)) << boxes.Shown()[0].text.toStdString();
        EXPECT_FALSE(!pdf.isEmpty() && QFile::exists(pdf));
    }
}
