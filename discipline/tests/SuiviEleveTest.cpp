#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/DateRoutines.h"
#include "discipline/Classe_SuiviEleve.h"
#include "discipline/DisciplineSchema.h"
#include "model/student/Class_DocumentsEleve.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct SuiviSchemas
{
    SuiviSchemas() { RegisterDisciplineSchema(); }
};

TDateTime SuiviJourTest(int y, int m, int d)
{
    return TDateTime::EncodeDate(y, m, d);
}

// Every family offers its choices in order, each choice storing its own code,
// and an entry reopened on its code ticks that code's choice again.
TEST(SuiviTypes, FamilyChoicesStoreTheirCodesAndReopenOnThem)
{
    struct Cas
    {
        int kind;
        QStringList captions;
        std::vector<int> codes; // by choice Envoyer, Recu, Absent
    };
    const Cas cas[] = {
        {1, {"Contact tél. effectué", "Contact tél. reçu"}, {1, 0}},
        {2,
         {"Rendez-vous fixé par l'école", "Rendez-vous demandé int.ext.)", "Absent au rendez-vous"},
         {2, 10, 11}},
        {4, {"Courrier envoyé", "Courrier reçu"}, {4, 3}},
        {7, {"Mail envoyé", "Mail reçu"}, {7, 6}},
        {5, {"Notes"}, {5}},
        {8, {"Pms"}, {8}},
        {9, {"Réunion"}, {9}},
    };
    const TChoixSuivi choix[] = {TChoixSuivi::Envoyer, TChoixSuivi::Recu, TChoixSuivi::Absent};
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::to_string(c.kind));
        EXPECT_EQ(ChoixSuivi(c.kind), c.captions);
        for (size_t i = 0; i < c.codes.size(); ++i) {
            const int code = CodeSuiviChoisi(c.kind, choix[i]);
            EXPECT_EQ(code, c.codes[i]);
            // Reopened on its own code: same captions, that choice ticked.
            EXPECT_EQ(ChoixSuivi(code), c.captions);
            EXPECT_EQ(ChoixInitialSuivi(code), choix[i]);
            EXPECT_EQ(CodeSuiviChoisi(code, choix[i]), code);
            EXPECT_EQ(TypeSuivi(code)->Famille, c.kind);
        }
    }
    // Icons and report labels as the history and its report show them.
    const std::pair<int, int> icones[] = {{0, 11}, {1, 10}, {2, 5}, {3, 1}, {4, 0},  {5, 4},
                                          {6, 3},  {7, 2},  {8, 9}, {9, 8}, {10, 7}, {11, 6}};
    for (const auto &[code, icone] : icones)
        EXPECT_EQ(IconeSuivi(code), icone) << code;
    EXPECT_EQ(LibelleRapportSuivi(8), QStringLiteral("Contact PMS"));
    EXPECT_EQ(LibelleRapportSuivi(10), QStringLiteral("Rendez-vous demandé pers. ext."));
    EXPECT_EQ(TypeSuivi(12), nullptr);
    EXPECT_EQ(IconeSuivi(-1), -1);
}

// A blank description and a date outside the first day to 15 September of
// the next year are refused; line breaks are stored as blanks.
TEST(SuiviTypes, DialogRefusalsAndStoredDescription)
{
    const TDateTime debut = SuiviJourTest(2024, 9, 2);
    const TDateTime fin = DateFinSuivi(2024);
    EXPECT_EQ(fin, SuiviJourTest(2025, 9, 15));
    struct Cas
    {
        const char *description;
        TDateTime date;
        TRefusSuivi attendu;
    };
    const Cas cas[] = {
        {"   ", SuiviJourTest(2024, 10, 1), TRefusSuivi::Description},
        {"\r\n", SuiviJourTest(2024, 10, 1), TRefusSuivi::Description},
        {"Appel", SuiviJourTest(2025, 9, 15), TRefusSuivi::Aucun},
        {"Appel", TDateTime(SuiviJourTest(2025, 9, 15).Value() + 0.75), TRefusSuivi::Aucun},
        {"Appel", SuiviJourTest(2025, 9, 16), TRefusSuivi::Date},
        {"Appel", debut, TRefusSuivi::Aucun},
        {"Appel", SuiviJourTest(2024, 9, 1), TRefusSuivi::Date},
    };
    for (const Cas &c : cas)
        EXPECT_EQ(VerifieSuivi(QString::fromUtf8(c.description), c.date, debut, fin), c.attendu)
            << c.description;
    EXPECT_EQ(MessageRefusSuivi(TRefusSuivi::Description),
              QStringLiteral("Veuillez insérer le détail de ce suivi"));
    EXPECT_EQ(MessageRefusSuivi(TRefusSuivi::Date),
              QStringLiteral("La date indiqué se trouve en dehors de l'année scolaire."));
    EXPECT_EQ(RemarqueSuivi(QStringLiteral("a\r\nb\r\n\r\nc\nd")), QStringLiteral("a b  c\nd"));
}

class SuivisEleves : private SuiviSchemas, public ::testing::Test
{
protected:
    TestDataModule env;
};

// One collection holds every pupil of its year and none of another year; its
// entries come back with their day only, their user and their changes.
TEST_F(SuivisEleves, YearCollectionRoundTripEditAndDelete)
{
    {
        TSuivisEleves s(2024);
        struct Entree
        {
            int eleve, type;
            TDateTime date;
            const char *remarque, *user;
            int annee;
        };
        const Entree entrees[] = {
            {10, 1, TDateTime(SuiviJourTest(2024, 10, 3).Value() + 0.5), "Appel", "AB", 2024},
            {20, 8, SuiviJourTest(2024, 11, 4), "PMS vu", "CD", 2024},
            {10, 5, SuiviJourTest(2023, 11, 4), "ancien", "CD", 2023}};
        for (const Entree &e : entrees) {
            auto *x = new TSuiviEleve;
            x->ELEVE_ID = e.eleve;
            x->TYPE_SUIVI = e.type;
            x->DATE = e.date;
            x->REMARQUE = QString::fromUtf8(e.remarque);
            x->CODE_USER = QString::fromUtf8(e.user);
            x->ANNEE_SCOLAIRE = e.annee;
            s.Add(x);
        }
        ASSERT_TRUE(s.Save());
        EXPECT_GT(s.GetItem(0)->Id, 0);
        EXPECT_NE(s.GetItem(0)->Id, s.GetItem(1)->Id);
    }
    TSuivisEleves lu(2024);
    ASSERT_EQ(lu.Count(), 2);
    TSuiviEleve *appel = lu.GetItem(0)->ELEVE_ID == 10 ? lu.GetItem(0) : lu.GetItem(1);
    EXPECT_EQ(appel->TYPE_SUIVI, 1);
    EXPECT_EQ(appel->DATE, SuiviJourTest(2024, 10, 3));
    EXPECT_EQ(appel->CODE_USER, QStringLiteral("AB"));
    EXPECT_EQ(TSuivisEleves(2023).Count(), 1);

    // A change by another user stamps his code; a delete waits for Save.
    appel->CODE_USER = QStringLiteral("ZZ");
    appel->TYPE_SUIVI = 0;
    lu.Add(appel);
    TSuiviEleve *pms = lu.GetItem(0) == appel ? lu.GetItem(1) : lu.GetItem(0);
    lu.Delete(pms);
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT COUNT(*) FROM SUIVI_ELEVE WHERE ANNEE_SCOLAIRE = 2024")).toInt(),
        2);
    ASSERT_TRUE(lu.Save());
    TSuivisEleves relu(2024);
    ASSERT_EQ(relu.Count(), 1);
    EXPECT_EQ(relu.GetItem(0)->CODE_USER, QStringLiteral("ZZ"));
    EXPECT_EQ(relu.GetItem(0)->TYPE_SUIVI, 0);
}

// A session without the change right writes nothing.
TEST_F(SuivisEleves, ChangeRightCheckedBeforeWriting)
{
    const TUser avant = CurrentUser;
    CurrentUser = TUser{};
    CurrentUser.SessionOuverte = true;
    CurrentUser.DroitModification = false;
    TSuivisEleves s(2024);
    auto *x = new TSuiviEleve;
    x->ELEVE_ID = 10;
    x->REMARQUE = QStringLiteral("refusé");
    x->ANNEE_SCOLAIRE = 2024;
    s.Add(x);
    EXPECT_THROW(s.Save(), Exception);
    CurrentUser = avant;
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM SUIVI_ELEVE")).toInt(), 0);
}

// Newest first; same-day items in the exchange sort's order; log rows never
// sent last; the pupil's entries only; more than a thousand items sorted.
TEST_F(SuivisEleves, HistoryOrderAndItems)
{
    TSuivisEleves s(2024);
    auto entree = [&s](int eleve, TDateTime date, const char *texte) {
        auto *x = new TSuiviEleve;
        x->ELEVE_ID = eleve;
        x->DATE = date;
        x->REMARQUE = QString::fromUtf8(texte);
        s.Add(x);
    };
    entree(10, SuiviJourTest(2024, 10, 1), "A");
    entree(10, SuiviJourTest(2024, 12, 1), "B");
    entree(99, SuiviJourTest(2025, 1, 1), "autre");
    entree(10, SuiviJourTest(2024, 10, 1), "C");
    std::vector<std::unique_ptr<TDocumentEleve>> docs;
    auto document = [&docs](TDateTime envoi, const char *nom) {
        docs.push_back(std::make_unique<TDocumentEleve>());
        docs.back()->DATE_ENVOI = envoi;
        docs.back()->NOM_DOCUMENT = QString::fromUtf8(nom);
        return docs.back().get();
    };
    QList<TDocumentEleve *> log{document(TDateTime(), "jamais"),
                                document(TDateTime(SuiviJourTest(2024, 11, 5).Value() + 0.9), "D")};
    QList<TElementHistorique> h = ElementsHistorique(s, 10, log);
    TriHistorique(h);
    QStringList ordre;
    for (const TElementHistorique &e : h)
        ordre << (e.Suivi ? e.Suivi->REMARQUE : e.Document->NOM_DOCUMENT);
    // The exchange sort swaps A behind B, then behind D: the same-day C ends
    // before it.
    EXPECT_EQ(ordre, (QStringList{"B", "D", "C", "A", "jamais"}));
    EXPECT_EQ(h.last().DateTexte, QString());
    EXPECT_EQ(h[1].DateTexte, QStringLiteral("05/11/2024"));

    QList<TElementHistorique> beaucoup;
    for (int i = 0; i < 1500; ++i)
        beaucoup.append({FormatDateShort(TDateTime(SuiviJourTest(2020, 1, 1).Value() + (i * 7919) % 1500)),
                         nullptr, nullptr});
    TriHistorique(beaucoup);
    ASSERT_EQ(beaucoup.size(), 1500);
    EXPECT_EQ(beaucoup.first().DateTexte,
              FormatDateShort(TDateTime(SuiviJourTest(2020, 1, 1).Value() + 1499)));
    EXPECT_EQ(beaucoup.last().DateTexte, QStringLiteral("01/01/2020"));
}

// The SMS picture by route and state; letters and e-mails by their kind.
TEST(SuiviTypes, DocumentIcons)
{
    struct Cas
    {
        int route, type, statut, icone;
    };
    const Cas cas[] = {{3, tcSms, 0, 13},   {3, tcSms, 100, 13},  {3, tcSms, 110, 13}, {3, tcSms, 200, 12},
                       {3, tcSms, 4, 14},   {4, tcSms, 0, 13},    {4, tcSms, 4, 13},   {4, tcSms, 1, 12},
                       {4, tcSms, 8, 12},   {4, tcSms, 10, 12},   {4, tcSms, 200, 14}, {1, tcSms, 200, -1},
                       {3, tcLettre, 0, 0}, {4, tcCourriel, 0, 2}};
    for (const Cas &c : cas) {
        TDocumentEleve d;
        d.TYPE_COMMUNIC = c.type;
        d.SMS_STATUS = c.statut;
        EXPECT_EQ(IconeDocument(d, c.route), c.icone) << c.route << " " << c.type << " " << c.statut;
    }
}

} // namespace
