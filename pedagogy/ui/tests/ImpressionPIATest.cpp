// The PIA printouts handed to the preview, and the copy button's questions.

#include "pedagogy/ui/ImpressionPIA.h"

#include "core/base/Messages.h"
#include "pedagogy/RapportsPIA.h"
#include "pedagogy/tests/FixtureRapportsPIA.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPage.h"

#include <QColor>

#include <gtest/gtest.h>

using namespace FixtureRapportsPIA;

namespace {

// Every text of the previewed pages; one entry a preview.
struct ApercusPIA
{
    // The handler captures this object, so the object must stay in place while the handler is
    // installed. The destructor puts an empty handler back, which keeps later previews from
    // writing to a dead collector.
    ApercusPIA()
    {
        SetReportPreviewHandler([this](TReportDocument &d) {
            QStringList textes;
            for (const TReportPage &p : d.Pages())
                for (const TPageItem &i : p.items) {
                    textes << i.text;
                    // An "N" in this grey is counted apart from one in another colour, and so are
                    // rectangles filled with the same grey. Letter and ground in one colour make
                    // the letter disappear on the page, which is why the test wants as many grey
                    // grounds as grey letters.
                    const QColor gris(236, 233, 216);
                    if (i.kind == TPageItemKind::Text && i.text == QLatin1String("N"))
                        (i.colour == gris ? Grises : NonGrises)++;
                    if (i.kind == TPageItemKind::Rect && i.fill == gris)
                        ++Fonds;
                }
            // The bars between items let a test match a whole item: "|X|" does not match an X
            // inside a longer text.
            Apercus << textes.join(QLatin1Char('|'));
            Pages << int(d.Pages().size());
            return true;
        });
    }
    ~ApercusPIA() { SetReportPreviewHandler({}); }
    QStringList Apercus;
    QList<int> Pages;
    int Grises = 0;
    int NonGrises = 0;
    int Fonds = 0;
};

using ImpressionPIAFixture = RapportsPIAFixture;

} // namespace

TEST_F(ImpressionPIAFixture, ReportsReachThePreviewOnlyWithContent)
{
    {
        // The block ends this collector, and clears its handler, before the next one installs its
        // own.
        ApercusPIA apercus;
        // The report numbers are walked as integers with both ends included, so the range depends
        // on the order of the enum.
        for (int index = RapportsPIA::rpEngagements; index <= RapportsPIA::rpRecapitulatifAcquis; ++index)
            EXPECT_EQ(ImpressionPIA::ImprimePIA(*ecole, index, {eleve}, 1, nullptr, nullptr), 0);
        EXPECT_TRUE(apercus.Apercus.isEmpty());
    }
    // Has to stay after the empty case: from here on the pupil has something to print.
    EvalueRap();
    ApercusPIA apercus;
    EXPECT_EQ(ImpressionPIA::ImprimePIA(*ecole, RapportsPIA::rpEngagements, {eleve}, 1, nullptr, nullptr), 1);
    EXPECT_EQ(
        ImpressionPIA::ImprimePIA(*ecole, RapportsPIA::rpRecapitulatifComplet, {eleve}, 1, nullptr, nullptr),
        1);
    EXPECT_EQ(
        ImpressionPIA::ImprimePIA(*ecole, RapportsPIA::rpPeriodiqueNonAcquis, {eleve}, 2, nullptr, nullptr),
        1);
    // Fatal, because entries 0 to 2 are indexed below in the order of the three calls.
    ASSERT_EQ(apercus.Apercus.size(), 3);
    EXPECT_TRUE(apercus.Apercus[0].contains(QStringLiteral("Je relis"))) << apercus.Apercus[0].toStdString();
    EXPECT_TRUE(apercus.Apercus[0].contains(QStringLiteral("aucun engagement n'a été defini.")));
    // The column title wraps on two lines.
    EXPECT_TRUE(apercus.Apercus[1].contains(QStringLiteral("En cours|d'acquistion")))
        << apercus.Apercus[1].toStdString();
    EXPECT_TRUE(apercus.Apercus[1].contains(QStringLiteral("Ecrire")));
    EXPECT_TRUE(apercus.Apercus[2].contains(QStringLiteral("Calculer"))) << apercus.Apercus[2].toStdString();
    // Sport lacks all four competences, mathematics the heading and
    // "Ecrire", French "Calculer": seven grey cells.
    EXPECT_EQ(apercus.Grises, 7);
    EXPECT_EQ(apercus.NonGrises, 0);
    EXPECT_EQ(apercus.Fonds, 7);
    for (int n : apercus.Pages)
        EXPECT_GE(n, 1);

    // Several pupils' grids, their subjects and codes read together: the
    // same page a pupil.
    ApercusPIA plusieurs;
    // The same pupil is passed twice: the result counts the entries of the list, while both grids
    // share one preview.
    EXPECT_EQ(ImpressionPIA::ImprimePIA(*ecole, RapportsPIA::rpPeriodiqueATravailler, {eleve, eleve}, 2,
                                        nullptr, nullptr),
              2);
    ASSERT_EQ(plusieurs.Apercus.size(), 1);
    EXPECT_EQ(plusieurs.Apercus[0].count(QStringLiteral("|Calculer|")), 2)
        << plusieurs.Apercus[0].toStdString();
    EXPECT_EQ(plusieurs.Apercus[0].count(QStringLiteral("|X|")), 2);
    // Seven grey cells a grid, over two grids.
    EXPECT_EQ(plusieurs.Grises, 14);
}

TEST_F(ImpressionPIAFixture, CopyAsksFirstAndCountsInTheSingular)
{
    {
        // With a single answer prepared, the refusal must end the copy at the question.
        ScriptedMessageResponder boites{MessageAnswer::No};
        EXPECT_EQ(ImpressionPIA::RecopiePIAClick(*ecole, nullptr), -1);
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown()[0].text, RapportsPIA::QuestionRecopie());
    }
    // No 2nd-year pupil of this year was in the school the year before.
    ScriptedMessageResponder boites{MessageAnswer::Yes, MessageAnswer::Ok};
    // Zero means that the copy ran and found nothing, whereas the refusal above gave -1. The
    // second answer closes the box with the count.
    EXPECT_EQ(ImpressionPIA::RecopiePIAClick(*ecole, nullptr), 0);
    ASSERT_EQ(boites.Shown().size(), 2);
    EXPECT_EQ(boites.Shown()[1].text, QStringLiteral("0 compétence recopiée."));
}
