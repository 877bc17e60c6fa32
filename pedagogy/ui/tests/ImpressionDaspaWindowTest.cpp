// The DASPA report card's sheets handed to the preview: the four templates
// load and print, their check boxes follow the data.

#include "pedagogy/ui/ImpressionDaspa.h"

#include "core/base/Messages.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "pedagogy/tests/FixtureDaspa.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPage.h"

#include <gtest/gtest.h>

namespace {

namespace fdp = FixtureDaspa;

// The texts of each previewed page; one list a preview.
struct ApercusDaspa
{
    ApercusDaspa()
    {
        SetReportPreviewHandler([this](TReportDocument &d) {
            QStringList pages;
            for (const TReportPage &p : d.Pages()) {
                QStringList textes;
                for (const TPageItem &i : p.items)
                    if (i.kind == TPageItemKind::Text)
                        textes << i.text;
                pages << textes.join(QLatin1Char('|'));
            }
            Apercus << pages;
            return true;
        });
    }
    ~ApercusDaspa() { SetReportPreviewHandler({}); }
    QList<QStringList> Apercus;
};

using ImpressionDaspaWindow = fdp::DaspaFixture;

} // namespace

TEST_F(ImpressionDaspaWindow, TheFourSheetsOfAPupilPrintInOnePreview)
{
    fdp::InsereCompetenceDaspa(901, fdp::kFrancaisRap, QStringLiteral("Lire un texte court"));
    fdp::InsereResultatDaspa(1, premier.eleveId, fdp::kAnneeRap, fdp::kFrancaisRap, 901, 1,
                             QStringLiteral("4"));
    NotesDaspa(1, {QStringLiteral("12"), QString(), QStringLiteral("15")});
    ScriptedMessageResponder boites;
    ApercusDaspa apercus;
    EXPECT_EQ(ImpressionDaspa::PrintReports(*ecole, 3, {eleve}, eleve, nullptr), 4);
    ASSERT_EQ(apercus.Apercus.size(), 1);
    const QStringList &pages = apercus.Apercus[0];
    // Four pages of information, a subject, the complement, the last page.
    ASSERT_EQ(pages.size(), 7) << pages.join(QStringLiteral("\n----\n")).toStdString();
    EXPECT_TRUE(pages[0].contains(QStringLiteral("FICHE ÉLÈVE")));
    EXPECT_TRUE(pages[0].contains(eleve->GetNomMajuscule()));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("ADRESSE AUX PARENTS")));
    EXPECT_TRUE(pages[2].contains(QStringLiteral("PARCOURS EN DASPA")));
    EXPECT_TRUE(pages[3].contains(QStringLiteral("CE2 Maroc")));
    // Previous schooling "Oui", one level of script writing, one of oral
    // reception: three boxes ticked on the diagnosis page.
    EXPECT_EQ(pages[3].count(QStringLiteral("|X|")) + pages[3].endsWith(QStringLiteral("|X")), 3)
        << pages[3].toStdString();
    EXPECT_TRUE(pages[4].contains(QStringLiteral("Lire un texte court")));
    EXPECT_EQ(pages[4].count(QStringLiteral("|X")), 1);
    EXPECT_TRUE(pages[5].contains(QStringLiteral("PERIODE 1 du 01/09/2024")));
    EXPECT_TRUE(pages[5].contains(QStringLiteral("12 / 20")));
    EXPECT_TRUE(pages[6].contains(QStringLiteral("FIN DE PARCOURS EN DASPA")));
    EXPECT_TRUE(pages[6].contains(QStringLiteral("1re commune")));
    EXPECT_TRUE(boites.Shown().isEmpty());

    // Nothing to print: no preview.
    EXPECT_EQ(ImpressionDaspa::PrintReports(*ecole, 14, {eleve}, eleve, nullptr), 0);
    EXPECT_EQ(apercus.Apercus.size(), 1);
    EXPECT_EQ(ImpressionDaspa::NomsRapports(*ecole).size(), 16);
}
