// The record's meals page on the demo school: the month rows, the totals,
// the balance's place and colour, and the clicks that mark a month or an
// amount paid or unpaid.

#include "core/base/NumberRoutines.h"
#include "core/Droits.h"
#include "fees/Class_FraisEleve.h"
#include "fees/Class_Paiements.h"
#include "fees/FeesSchema.h"
#include "fees/ui/Frm_Paiement.h"
#include "fees/ui/Page_FraisScolaires.h"
#include "meals/Class_RepasServices.h"
#include "meals/DemoRepas.h"
#include "meals/MealsSchema.h"
#include "meals/ui/Page_Repas.h"
#include "students/ui/Etudiant_Impression.h"
#include "students/ui/tests/EtudiantFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

#include <optional>

namespace pagerepastest {

using etudianttest::EtudiantFixture;

struct RepasPagesFirst
{
    RepasPagesFirst()
    {
        RegisterDemoSchema();
        RegisterMealsSchema();
        RegisterFeesSchema();
        InstallPageRepas();
    }
};

Currency Euros(const char *texte)
{
    return Currency::FromString(QString::fromLatin1(texte));
}

// One pupil with meals in September (3) and November (2) at 3,50, a paid
// September (10,50), a payment for October that has no meals (5,00), and
// one amount typed by hand ("Cotisation", 10,00 due, nothing paid).
class PageRepasFixture : private RepasPagesFirst, public EtudiantFixture
{
protected:
    void SetUp() override
    {
        SetParameter(QStringLiteral("MOD_REPAS"), QStringLiteral("1"));
        SetParameter(QStringLiteral("PRIX_REPAS"), QStringLiteral("3,50"));
        eleveId = school.studentIds.value(0);
        year = school.year;
        TPresencesRepas presences(nullptr, TDateTime::EncodeDate(year, 9, 1), TDateTime::EncodeDate(year + 1, 6, 30));
        for (int jour : {2, 3, 5})
            presences.AjoutePresence(eleveId, TDateTime::EncodeDate(year, 9, jour), 1);
        for (int jour : {4, 5})
            presences.AjoutePresence(eleveId, TDateTime::EncodeDate(year, 11, jour), 1);
        TPaiements paiements(year);
        for (const auto &[mois, montant] : {std::pair{9, "10,5"}, std::pair{10, "5"}}) {
            auto *p = new TPaiement;
            p->ELEVE_ID = eleveId;
            p->MOIS = mois;
            p->MONTANT_VERSE = Euros(montant);
            paiements.Add(p);
        }
        ASSERT_TRUE(paiements.Save());
        AjouteFrais(QStringLiteral("Cotisation"), Euros("10"), Currency());
    }

    void SetParameter(const QString &code, const QString &valeur)
    {
        if (FirstValue(QStringLiteral("SELECT COUNT(*) FROM PARAM WHERE CODE_PARAM = '%1'").arg(code)).toInt() == 0)
            ExecSql(QStringLiteral("INSERT INTO PARAM (CODE_PARAM, VALEUR) VALUES ('%1', '%2')").arg(code, valeur));
        else
            DataModule1->SetParameter(code, valeur);
        DataModule1->ReloadParameters();
    }

    void AjouteFrais(const QString &remarque, Currency du, Currency verse)
    {
        TAllFraisEleve frais(eleveId, year, nullptr);
        auto *f = new TFraisEleve;
        f->REMARQUE = remarque;
        f->MONTANT_DU = du;
        f->MONTANT_VERSE = verse;
        frais.Add(f);
        ASSERT_TRUE(frais.Save());
    }

    // The window docked on the pupil, its meals page shown.
    void Ouvre()
    {
        // A user of the meals module, whose money the page writes.
        MakeMain(true, 1 | (1 << ModuleDroit::Repas));
        ASSERT_NE(form, nullptr);
        page = dynamic_cast<TPageRepas *>(form->TabRepas);
        ASSERT_NE(page, nullptr);
        ShowPage(form->TabRepas);
        page->Charge();
        grille = page->grdRepas;
    }

    QString Texte(int ligne, int colonne) const
    {
        const QTableWidgetItem *item = grille->item(ligne, colonne);
        return item ? item->text() : QString();
    }
    int Ligne(const QString &debut) const
    {
        for (int r = 0; r < grille->rowCount(); ++r)
            if (Texte(r, 0).startsWith(debut))
                return r;
        return -1;
    }
    QStringList Textes() const
    {
        QStringList t;
        for (int r = 0; r < grille->rowCount(); ++r)
            for (int c = 0; c < grille->columnCount(); ++c)
                t << Texte(r, c);
        return t;
    }
    int Image(int ligne) const { return grille->item(ligne, 4)->data(kRoleImageEtat).toInt(); }
    QString Mois(const char *phrase, int annee) const
    {
        return QStringLiteral("Repas du mois %1 %2").arg(QString::fromUtf8(phrase)).arg(annee);
    }

    int eleveId = 0;
    int year = 0;
    TPageRepas *page = nullptr;
    QTableWidget *grille = nullptr;
};

// A month has a row only when it has meals (October's payment gives none);
// rows are sorted by text, the month rows carry their month and the amount
// row its legacy row; the paid picture follows the payment.
TEST_F(PageRepasFixture, MonthRowsOnlyWhereMealsExist)
{
    Ouvre();
    ASSERT_EQ(grille->rowCount(), 5);
    struct Attendu
    {
        QString libelle, nombre, du, paye;
        int mois;
        bool frais;
        int image;
    };
    const Attendu attendus[] = {
        {QStringLiteral("Cotisation"), QStringLiteral(" "), FormatMonnaie(Euros("10")), QStringLiteral(" "), 0,
         true, 15},
        {Mois("de novembre", year), QStringLiteral("2"), FormatMonnaie(Euros("7")), QString(), 11, false, 15},
        {Mois("de septembre", year), QStringLiteral("3"), FormatMonnaie(Euros("10,5")),
         FormatMonnaie(Euros("10,5")), 9, false, 14},
    };
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        const Attendu &a = attendus[r];
        EXPECT_EQ(Texte(r, 0), a.libelle);
        EXPECT_EQ(Texte(r, 1), a.nombre);
        EXPECT_EQ(Texte(r, 2), a.du);
        EXPECT_EQ(Texte(r, 3), a.paye);
        EXPECT_EQ(page->MoisDeLigne(r), a.mois);
        EXPECT_EQ(page->FraisDeLigne(r) != nullptr, a.frais);
        EXPECT_EQ(Image(r), a.image);
    }
    EXPECT_EQ(Ligne(QStringLiteral("Repas du mois d'octobre")), -1);
    // Due: 17,50 of meals + 10 typed; paid: 10,50 + 5 (October counts).
    EXPECT_EQ(Texte(3, 1), QStringLiteral("Total"));
    EXPECT_EQ(Texte(3, 2), FormatMonnaie(Euros("27,5")));
    EXPECT_EQ(Texte(3, 3), FormatMonnaie(Euros("15,5")));
    EXPECT_EQ(Texte(4, 1), QStringLiteral("Balance"));
    // The two last rows cannot be selected and carry nothing.
    for (int r : {3, 4}) {
        EXPECT_FALSE(grille->item(r, 4)->flags() & Qt::ItemIsSelectable) << r;
        EXPECT_EQ(page->MoisDeLigne(r), 0);
        EXPECT_EQ(page->FraisDeLigne(r), nullptr);
    }
    EXPECT_EQ(grille->item(3, 0)->background().color(), QColor(0xCC, 0xCC, 0xFF));
    EXPECT_TRUE(grille->item(4, 1)->font().bold());
    EXPECT_EQ(grille->currentRow(), 2);
}

// The balance goes to column 2 when positive, else to column 3; green from
// zero up, red below.
TEST_F(PageRepasFixture, BalanceColumnAndColour)
{
    struct Cas
    {
        const char *verse; // paid on a second typed row (nothing due)
        const char *solde;
        int colonne;
        bool vert;
    };
    // Without it: 27,50 due, 15,50 paid.
    const Cas cas[] = {
        {"0", "-12", 3, false},
        {"12", "0", 3, true},
        {"15", "3", 2, true},
    };
    AjouteFrais(QStringLiteral("Don"), Currency(), Currency());
    Ouvre();
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.verse);
        TAllFraisEleve *frais = form->Eleve()->GetFraisEleve();
        for (int i = 0; i < frais->Count(); ++i)
            if (frais->GetItem(i)->REMARQUE == QStringLiteral("Don"))
                frais->GetItem(i)->MONTANT_VERSE = Euros(c.verse);
        page->RemplitRepas(form->Eleve());
        const int balance = grille->rowCount() - 1;
        EXPECT_EQ(Texte(balance, c.colonne), FormatMonnaie(Euros(c.solde)));
        EXPECT_EQ(Texte(balance, 5 - c.colonne), QString());
        const QColor attendu = c.vert ? QColor(0x00, 0x80, 0x00) : QColor(0xFF, 0x00, 0x00);
        for (int col : {2, 3})
            EXPECT_EQ(grille->item(balance, col)->foreground().color(), attendu) << col;
    }
}

// A click in column 4 marks a month or an amount paid, or, once confirmed,
// unpaid; the row, the picture, the total paid and the stored rows follow.
// A "Non" changes nothing.
struct CasClic
{
    const char *nom;
    const char *ligne; // start of column 0
    std::optional<MessageAnswer> reponse;
    const char *questionMontant; // the amount the question names; null: none asked
    const char *sql;
    const char *lu; // what the stored rows hold afterwards
    const char *colonne3;
    int image;
    const char *totalPaye; // 35,50 before
};
const CasClic kCasClic[] = {
    {"MonthPaid", "Repas du mois de novembre", std::nullopt, nullptr,
     "SELECT SUM(MONTANT_VERSE) FROM PAIEMENTS WHERE MOIS = 11", "7", "7", 14, "42,5"},
    {"MonthUnpaidYes", "Repas du mois de septembre", MessageAnswer::Yes, "10,5",
     "SELECT COALESCE(SUM(MONTANT_VERSE), 0) FROM PAIEMENTS WHERE MOIS = 9", "0", nullptr, 15, "25"},
    {"MonthUnpaidNo", "Repas du mois de septembre", MessageAnswer::No, "10,5",
     "SELECT SUM(MONTANT_VERSE) FROM PAIEMENTS WHERE MOIS = 9", "10,5", "10,5", 14, "35,5"},
    {"AmountPaid", "Cotisation", std::nullopt, nullptr,
     "SELECT MONTANT_VERSE FROM FRAIS_ELEVE_OLD WHERE REMARQUE = 'Cotisation'", "10", "10", 14, "45,5"},
    {"AmountUnpaidYes", "Acompte", MessageAnswer::Yes, "20",
     "SELECT MONTANT_VERSE FROM FRAIS_ELEVE_OLD WHERE REMARQUE = 'Acompte'", "0", nullptr, 15, "15,5"},
    {"AmountUnpaidNo", "Acompte", MessageAnswer::No, "20",
     "SELECT MONTANT_VERSE FROM FRAIS_ELEVE_OLD WHERE REMARQUE = 'Acompte'", "20", "20", 14, "35,5"},
};

class ClicPaiementTest : public PageRepasFixture, public ::testing::WithParamInterface<CasClic>
{
};

TEST_P(ClicPaiementTest, TogglesPaidAndUnpaid)
{
    const CasClic &c = GetParam();
    // A row paid in full: 20 due, 20 paid.
    AjouteFrais(QStringLiteral("Acompte"), Euros("20"), Euros("20"));
    Ouvre();
    const int ligne = Ligne(QString::fromUtf8(c.ligne));
    ASSERT_GE(ligne, 0);
    ScriptedMessageResponder boites;
    if (c.reponse)
        boites.Script(*c.reponse);
    page->ClicPaiement(ligne);
    ASSERT_EQ(boites.Shown().size(), c.questionMontant ? 1 : 0);
    if (c.questionMontant)
        EXPECT_EQ(boites.Shown().at(0).text, QStringLiteral("Confirmez-vous la suppression du paiement de %1 ?")
                                                 .arg(FormatMonnaie(Euros(c.questionMontant))));
    EXPECT_EQ(Currency::FromVariant(FirstValue(QString::fromLatin1(c.sql))), Euros(c.lu));
    EXPECT_EQ(Texte(ligne, 3), c.colonne3 ? FormatMonnaie(Euros(c.colonne3)) : QString());
    EXPECT_EQ(Image(ligne), c.image);
    EXPECT_EQ(Texte(grille->rowCount() - 2, 3), FormatMonnaie(Euros(c.totalPaye)));
}
INSTANTIATE_TEST_SUITE_P(Cases, ClicPaiementTest, ::testing::ValuesIn(kCasClic),
                         [](const auto &info) { return std::string(info.param.nom); });

// Another workstation wrote the month after the page read it: the click
// writes nothing, says so, and the row shows the month as it now stands.
struct CasAutrePoste
{
    const char *nom;
    const char *ligne;
    const char *parAutrePoste;
    bool question; // the removal's question, answered yes
    int lignes;    // the month's rows afterwards
    const char *colonne3;
    int image;
};
const CasAutrePoste kCasAutrePoste[] = {
    {"PaidMeanwhile", "Repas du mois de novembre",
     "INSERT INTO PAIEMENTS (PAIEMENT_ID, ELEVE_ID, MOIS, MONTANT_VERSE, ANNEE_SCOLAIRE, MONTANT) "
     "SELECT 500, ELEVE_ID, 11, 9.00, ANNEE_SCOLAIRE, 0 FROM PAIEMENTS WHERE MOIS = 9",
     false, 1, "9", 14},
    {"RemovedMeanwhile", "Repas du mois de septembre", "DELETE FROM PAIEMENTS WHERE MOIS = 9", true, 0, nullptr, 15},
    {"ChangedMeanwhile", "Repas du mois de septembre", "UPDATE PAIEMENTS SET MONTANT_VERSE = 12.00 WHERE MOIS = 9",
     true, 1, "12", 14},
};

class AutrePosteTest : public PageRepasFixture, public ::testing::WithParamInterface<CasAutrePoste>
{
};

TEST_P(AutrePosteTest, RefusedShownAndRowRead)
{
    const CasAutrePoste &c = GetParam();
    Ouvre();
    const int ligne = Ligne(QString::fromUtf8(c.ligne));
    ASSERT_GE(ligne, 0);
    const int mois = page->MoisDeLigne(ligne);
    auto autre = env.Db().Connect(QStringLiteral("dbitm-poste-b"));
    autre->Execute(QString::fromLatin1(c.parAutrePoste));
    ScriptedMessageResponder boites;
    if (c.question)
        boites.Script(MessageAnswer::Yes);
    boites.Script(MessageAnswer::Ok);
    page->ClicPaiement(ligne);
    ASSERT_EQ(boites.Shown().size(), c.question ? 2 : 1);
    EXPECT_EQ(boites.Shown().back().kind, MessageKind::Error);
    EXPECT_EQ(boites.Shown().back().text, MessagePaiementMoisChange());
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM PAIEMENTS WHERE MOIS = %1").arg(mois)).toInt(), c.lignes);
    EXPECT_EQ(Texte(ligne, 3), c.colonne3 ? FormatMonnaie(Euros(c.colonne3)) : QString());
    EXPECT_EQ(Image(ligne), c.image);
    // The total paid is the database's: October's 5 and what the month holds.
    const Currency duMois = c.colonne3 ? Euros(c.colonne3) : Currency();
    const Currency autres = mois == 9 ? Euros("5") : Euros("15,5");
    EXPECT_EQ(Texte(grille->rowCount() - 2, 3), FormatMonnaie(autres + duMois));
}
INSTANTIATE_TEST_SUITE_P(Cases, AutrePosteTest, ::testing::ValuesIn(kCasAutrePoste),
                         [](const auto &info) { return std::string(info.param.nom); });

// Clicking the total or balance row asks nothing and writes nothing.
TEST_F(PageRepasFixture, LastTwoRowsDoNothing)
{
    Ouvre();
    const QStringList avant = Textes();
    ScriptedMessageResponder boites;
    for (int r : {grille->rowCount() - 2, grille->rowCount() - 1})
        page->ClicPaiement(r);
    EXPECT_TRUE(boites.Shown().isEmpty());
    EXPECT_EQ(Textes(), avant);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM PAIEMENTS")).toInt(), 2);
    EXPECT_EQ(Currency::FromVariant(FirstValue(QStringLiteral("SELECT MONTANT_VERSE FROM FRAIS_ELEVE_OLD"))),
              Currency());
}

// A save that fails is shown and leaves the page as it was: the toggles,
// and amounts typed, changed or removed.
struct CasEchec
{
    const char *nom;
    const char *table;
    void (*action)(TPageRepas &page, int ligneCotisation, int ligneNovembre);
};

int RepondDialoguePaiement(QDialog &d)
{
    auto &dialogue = static_cast<TFrmPaiement &>(d);
    dialogue.edLibelle->setText(QStringLiteral("Sortie"));
    dialogue.edMontant->setText(QStringLiteral("4,20"));
    dialogue.btnAjout->click();
    return dialogue.result();
}

const CasEchec kCasEchec[] = {
    {"Month", "PAIEMENTS", [](TPageRepas &p, int, int novembre) { p.ClicPaiement(novembre); }},
    {"Amount", "FRAIS_ELEVE_OLD", [](TPageRepas &p, int cotisation, int) { p.ClicPaiement(cotisation); }},
    {"Typed", "FRAIS_ELEVE_OLD",
     [](TPageRepas &p, int, int) {
         ScopedModalHandler saisie(RepondDialoguePaiement);
         p.AjouteMontant();
     }},
    {"Changed", "FRAIS_ELEVE_OLD",
     [](TPageRepas &p, int cotisation, int) {
         ScopedModalHandler saisie(RepondDialoguePaiement);
         p.ModifieMontant(cotisation);
     }},
};

class EchecSauvegardeTest : public PageRepasFixture, public ::testing::WithParamInterface<CasEchec>
{
};

TEST_P(EchecSauvegardeTest, ShownAndGridUnchanged)
{
    const CasEchec &c = GetParam();
    Ouvre();
    const QStringList avant = Textes();
    TAllFraisEleve *frais = form->Eleve()->GetFraisEleve();
    const int lignesFrais = frais->Count();
    ExecSql(QStringLiteral("DROP TABLE %1").arg(QString::fromLatin1(c.table)));
    ScriptedMessageResponder boites{MessageAnswer::Ok};
    c.action(*page, Ligne(QStringLiteral("Cotisation")), Ligne(QStringLiteral("Repas du mois de novembre")));
    ASSERT_EQ(boites.Shown().size(), 1);
    EXPECT_EQ(boites.Shown().at(0).kind, MessageKind::Error);
    EXPECT_EQ(Textes(), avant);
    EXPECT_EQ(frais->Count(), lignesFrais);
    EXPECT_EQ(frais->GetItem(0)->REMARQUE, QStringLiteral("Cotisation"));
    EXPECT_EQ(frais->GetItem(0)->MONTANT_DU, Euros("10"));
    EXPECT_EQ(frais->GetItem(0)->MONTANT_VERSE, Currency());
    EXPECT_EQ(form->Ecole()->GetPaiements()->Count(), 2);
}
INSTANTIATE_TEST_SUITE_P(Cases, EchecSauvegardeTest, ::testing::ValuesIn(kCasEchec),
                         [](const auto &info) { return std::string(info.param.nom); });

// The buttons and the double click: an amount typed is added, changed or
// removed (after the question with its amount, without sign), stored at
// once and shown by the refilled grid.
struct CasMontant
{
    const char *nom;
    int action; // 0 add, 1 change, 2 remove
    const char *du; // the Cotisation's due before
    std::optional<MessageAnswer> reponse;
    const char *question; // the amount named, null: none
    QStringList attendus; // column 0 of the data rows afterwards
    const char *sql;
    const char *lu;
};

const CasMontant kCasMontant[] = {
    {"Add", 0, "10", std::nullopt, nullptr,
     {"Cotisation", "Repas du mois de novembre", "Repas du mois de septembre", "Sortie"},
     "SELECT MONTANT_DU FROM FRAIS_ELEVE_OLD WHERE REMARQUE = 'Sortie' AND LISTEFRAIS_ID IS NULL", "4,2"},
    {"Change", 1, "10", std::nullopt, nullptr,
     {"Repas du mois de novembre", "Repas du mois de septembre", "Sortie"},
     "SELECT MONTANT_DU FROM FRAIS_ELEVE_OLD WHERE REMARQUE = 'Sortie'", "4,2"},
    {"RemoveYes", 2, "-8", MessageAnswer::Yes, "8", {"Repas du mois de novembre", "Repas du mois de septembre"},
     "SELECT COUNT(*) FROM FRAIS_ELEVE_OLD", "0"},
    {"RemoveNo", 2, "10", MessageAnswer::No, "10",
     {"Cotisation", "Repas du mois de novembre", "Repas du mois de septembre"},
     "SELECT COUNT(*) FROM FRAIS_ELEVE_OLD", "1"},
};

class MontantTest : public PageRepasFixture, public ::testing::WithParamInterface<CasMontant>
{
};

TEST_P(MontantTest, AddedChangedRemoved)
{
    const CasMontant &c = GetParam();
    ExecSql(QStringLiteral("UPDATE FRAIS_ELEVE_OLD SET MONTANT_DU = %1").arg(QString::fromLatin1(c.du)));
    Ouvre();
    QString titre;
    ScopedModalHandler saisie([&](QDialog &d) {
        titre = d.windowTitle();
        return RepondDialoguePaiement(d);
    });
    ScriptedMessageResponder boites;
    if (c.reponse)
        boites.Script(*c.reponse);
    const int cotisation = Ligne(QStringLiteral("Cotisation"));
    if (c.action == 0)
        page->SpeedButton2->click();
    else if (c.action == 1)
        page->ModifieMontant(cotisation);
    else
        page->SupprimeMontant(cotisation);
    ASSERT_EQ(boites.Shown().size(), c.question ? 1 : 0);
    if (c.question)
        EXPECT_EQ(boites.Shown().at(0).text, QStringLiteral("Confirmez-vous la suppression du montant de %1 ?")
                                                 .arg(FormatMonnaie(Euros(c.question))));
    if (c.action < 2)
        EXPECT_EQ(titre, c.action == 0 ? QStringLiteral("Ajout d'un paiement ou d'un impayé")
                                       : QStringLiteral("Modification d'un paiement ou d'un impayé"));
    ASSERT_EQ(grille->rowCount() - 2, c.attendus.size());
    for (int r = 0; r < c.attendus.size(); ++r)
        EXPECT_TRUE(Texte(r, 0).startsWith(c.attendus[r])) << r << ": " << Texte(r, 0).toStdString();
    EXPECT_EQ(Currency::FromVariant(FirstValue(QString::fromLatin1(c.sql))), Euros(c.lu));
}
INSTANTIATE_TEST_SUITE_P(Cases, MontantTest, ::testing::ValuesIn(kCasMontant),
                         [](const auto &info) { return std::string(info.param.nom); });

// The demo school's own meals: the pictures of the docs show its second
// eater, with a month of meals unpaid, a deposit and a trip owed.
class DemoRepasPage : private RepasPagesFirst, public EtudiantFixture
{
};

TEST_F(DemoRepasPage, Screenshot)
{
    QList<int> personnel;
    const TDemoRepasResult repas = BuildDemoMeals(school.year, school.studentIds, personnel, school.boarderId);
    ASSERT_GE(repas.fraisAnciensIds.size(), 1);
    MakeMain(true, 1 | (1 << ModuleDroit::Repas));
    ASSERT_TRUE(SelectInTree(repas.fraisAnciensIds.value(0)));
    ShowPage(form->TabRepas);
    auto *page = dynamic_cast<TPageRepas *>(form->TabRepas);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(form->pgControl->isTabVisible(form->pgControl->indexOf(form->TabRepas)));
    // September, the deposit and the trip, then the total and balance.
    EXPECT_EQ(page->grdRepas->rowCount(), 5);
    QCoreApplication::processEvents();
    const QString dossier = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    ASSERT_TRUE(QDir().mkpath(dossier));
    const QString fichier = QDir(dossier).absoluteFilePath(QStringLiteral("etudiant-repas.png"));
    ASSERT_TRUE(main->grab().save(fichier));
    EXPECT_GT(QFileInfo(fichier).size(), 0);
}

} // namespace pagerepastest
