// The holders of the decision annexes: finding a template by name and the
// decision page of a pupil.

#include "reportcard/AnnexesDecision.h"
#include "reportcard/ChoixDecision.h"
#include "reportcard/DecisionsFinAnnee.h"

#include <gtest/gtest.h>

#include <string>

namespace annexesdecisiontest {

// Checks how the annex holders find, replace and choose templates, and how form-section codes
// split into two words and join again. The holders are read through their base type: FindReport
// turns a name into a pointer to the kept template, NomsDuGroupe and Groupes show how names are
// grouped, and GetReportDecision must hand back the very object that FindReport gives for the
// page's name. A small holder built here covers a name kept twice. Each test makes its own
// holders, so the tests share no state and can run in any order.
TEST(AnnexesDecision, FindReportByExactName)
{
    const TFrmAnnexes annexes;
    const TFrmAnnexes2023 annexes2023;
    struct Cas
    {
        // A pointer to the base type lets one table drive both holders, which are locals declared
        // before it and so outlive it.
        const TModelesAnnexes *store;
        const char *nom;
        const char *groupe; // nullptr: not held
    };
    // Names are matched letter by letter: "aoa" finds nothing although "AOA" is a name in use. The
    // two holders differ in content: "A0" and the "Bul" pages are found in the first and not in
    // the second. The group titles are compared exactly too, accents and spelling included.
    const Cas cas[] = {
        {&annexes, "A0", "Archives (à restaurer le cas échéant)"},
        {&annexes, "A47decies", "Archives (à restaurer le cas échéant)"},
        {&annexes, "AIndefinie", "Archives (à restaurer le cas échéant)"},
        {&annexes, "Decision5eQualifiante", "Désion de fin d'année (4e page de bulletin)"},
        {&annexes, "Bul60", "Désion de fin d'année (4e page de bulletin)"},
        {&annexes, "AOCCEFA", "AOA - AOB -AOC"},
        {&annexes, "ACefa6ter", "Annexe CEFA"},
        {&annexes, "ACefa45_5eAnnee", "Annexe CEFA"},
        {&annexes, "A48", nullptr},
        {&annexes, "aoa", nullptr},
        {&annexes, "", nullptr},
        {&annexes2023, "A1", "Annexes"},
        {&annexes2023, "A39quater", "Annexes"},
        {&annexes2023, "A4bisJusque2024", "Annexes"},
        {&annexes2023, "AOB", "AOA - AOB -AOC"},
        {&annexes2023, "ACefa39bis", "Annexe CEFA"},
        {&annexes2023, "A0", nullptr},
        {&annexes2023, "A40bis", nullptr},
        {&annexes2023, "Bul6", nullptr},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::string(c.nom));
        const QString nom = QString::fromUtf8(c.nom);
        const TReportTemplate *t = c.store->FindReport(nom);
        // For a name that is not held the null pointer is the whole check; going on would
        // dereference it.
        if (!c.groupe) {
            EXPECT_EQ(t, nullptr);
            continue;
        }
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->name, nom);
        EXPECT_TRUE(c.store->NomsDuGroupe(QString::fromUtf8(c.groupe)).contains(nom));
    }
    // The list comparison also fixes the order of the groups, not just their presence.
    EXPECT_EQ(annexes.Groupes(),
              (QStringList{QStringLiteral("Archives (à restaurer le cas échéant)"),
                           QStringLiteral("Désion de fin d'année (4e page de bulletin)"),
                           QStringLiteral("AOA - AOB -AOC"), QStringLiteral("Annexe CEFA")}));
}

// A holder that keeps one name twice, as two components of one name.
class DeuxFois : public TModelesAnnexes
{
public:
    // The order of the calls sets the indexes used by the test below: the "AOA" of "premier" is
    // item 0, "AOB" item 1, the "AOA" of "second" item 2.
    DeuxFois()
    {
        Ajoute(QStringLiteral("premier"), QStringLiteral("AOA"));
        Ajoute(QStringLiteral("second"), QStringLiteral("AOB"));
        Ajoute(QStringLiteral("second"), QStringLiteral("AOA"));
    }
};

TEST(AnnexesDecision, TheLastOfOneNameIsFoundAndLaidOut)
{
    DeuxFois store;
    // Adding a name again makes a new item instead of replacing the first; Item(2) is read further
    // down, so a smaller count must stop the test here.
    ASSERT_EQ(store.Count(), 3);
    TReportTemplate page;
    // A name unlike the target's shows that SetModele takes over the title and pages but keeps the
    // holder's own name.
    page.name = QStringLiteral("autre");
    page.title = QStringLiteral("Attestation AOA");
    page.pages.resize(1);
    EXPECT_TRUE(store.SetModele(QStringLiteral("AOA"), page));
    EXPECT_FALSE(store.SetModele(QStringLiteral("AOC"), page));
    const TReportTemplate *t = store.FindReport(QStringLiteral("AOA"));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->name, QStringLiteral("AOA"));
    EXPECT_EQ(t->title, QStringLiteral("Attestation AOA"));
    EXPECT_EQ(t->pages.size(), 1);
    // Comparing addresses proves that the lookup gives the item itself, and the last one of that
    // name; item 0 stays blank.
    EXPECT_EQ(t, &store.Item(2).Modele);
    EXPECT_EQ(store.Item(2).Groupe, QStringLiteral("second"));
    EXPECT_TRUE(store.Item(0).Modele.title.isEmpty());
    EXPECT_TRUE(store.Item(0).Modele.pages.isEmpty());
    EXPECT_EQ(store.NomsDuGroupe(QStringLiteral("premier")), QStringList{QStringLiteral("AOA")});
    EXPECT_EQ(store.Noms(),
              (QStringList{QStringLiteral("AOA"), QStringLiteral("AOB"), QStringLiteral("AOA")}));
    // The pointers handed out stay valid while the holder lives.
    EXPECT_EQ(store.FindReport(QStringLiteral("AOB")), store.FindReport(QStringLiteral("AOB")));
}

TEST(AnnexesDecision, DecisionPageOfAPupil)
{
    const TFrmAnnexes annexes;
    struct Cas
    {
        const char *code;
        int niveau, type;
        bool peq, article45;
        const char *page;
    };
    // The first two cases differ in Article45 alone, and that flag wins over the page the class
    // would otherwise get.
    const Cas cas[] = {
        {"5 ALT", 5, 5, false, true, "DecisionArticle45"},
        {"5 ALT", 5, 5, false, false, "Decision5eQualifiante"},
        {"1 DQ C2D TQ", 4, 3, false, false, "DecisionC2DCPU"},
        {"1 M1", 0, 10, false, false, "Bul6"},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::string(c.code) + " " + std::to_string(c.niveau));
        TDecEntreeModele e;
        e.CodeClasse = QString::fromUtf8(c.code);
        e.Niveau = c.niveau;
        e.TypeEnseignement = c.type;
        e.AnneeScolaire = 2024;
        e.ModelePEQ = c.peq;
        e.Article45 = c.article45;
        const TReportTemplate *t = annexes.GetReportDecision(e, QString());
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->name, QString::fromUtf8(c.page));
        EXPECT_EQ(t, annexes.FindReport(QString::fromUtf8(c.page)));
    }
    // The 2023 holder has no decision page: the pupil would get none.
    const TFrmAnnexes2023 annexes2023;
    EXPECT_EQ(annexes2023.FindReport(QStringLiteral("Decision5eQualifiante")), nullptr);
}

TEST(ChoixDecisionFormes, FormSectionPairs)
{
    // The loop runs one step past each end of the valid range 1 to 6. Code 5 must come back as 5
    // from its two words, while 0 and 7 give an empty form and come back as 0.
    for (int code = 0; code <= 7; ++code) {
        SCOPED_TRACE(code);
        const QString forme = FormeDeFormeSection(code);
        const QString section = SectionDeFormeSection(code);
        EXPECT_EQ(FormeSectionDe(forme, section), code >= 1 && code <= 6 ? code : 0);
        EXPECT_EQ(forme.isEmpty(), code < 1 || code > 6);
    }
    // A form and a section that do not belong together give 0, and so does the capitalised
    // "Général".
    EXPECT_EQ(FormeSectionDe(QStringLiteral("général"), QStringLiteral("qualification")), 0);
    EXPECT_EQ(FormeSectionDe(QStringLiteral("professionnel"), QStringLiteral("transition")), 0);
    EXPECT_EQ(FormeSectionDe(QStringLiteral("Général"), QStringLiteral("transition")), 0);
    EXPECT_EQ(FormeDeFormeSection(5), QStringLiteral("artistique"));
    EXPECT_EQ(SectionDeFormeSection(4), QStringLiteral("qualification"));
}

} // namespace annexesdecisiontest
