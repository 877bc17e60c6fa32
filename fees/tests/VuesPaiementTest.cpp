// The teacher's activity payments and the library's unpaid list, on a
// fixture school of 2024.

#include "fees/VuesPaiement.h"
#include "core/GlobalRecords.h"
#include "core/base/Currency.h"
#include "demo/SchoolFixture.h"
#include "fees/Class_FraisEleves2.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "fees/FeesSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace {

constexpr int kAnneeVues = 2024;

// The constructor body opens a full-rights session and then builds TEcole; the tests add fees,
// attributions and payments through the helpers and call Save on each collection themselves. The
// helpers do not save.
class VuesPaiement : public ::testing::Test
{
protected:
    VuesPaiement()
    {
        RegisterDemoSchema();
        RegisterFeesSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({60, 0, kAnneeVues});
        // Keeps the first four pupils in studentIds order who have not left. The tests index
        // presents[0] to presents[2] unchecked, so the fixture school must hold at least three
        // such pupils.
        for (int id : school.studentIds)
            if (!school.leftIds.contains(id) && presents.size() < 4)
                presents << id;
        CurrentUser.SessionOuverte = CurrentUser.DroitModification = CurrentUser.DroitFinance = true;
        CurrentUser.CompteFraisUtilisateur = true;
        // Inverting zero sets all 64 bits, so no authorisation bit is missing.
        CurrentUser.Autorisation = ~qint64(0);
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeVues, QString(), false, TDateTime(),
                                         std::nullopt, false);
    }
    ~VuesPaiement() override
    {
        // The school goes first, while the test's user is still in place; the global CurrentUser
        // is then put back so later tests do not inherit these rights.
        ecole.reset();
        CurrentUser = savedUser;
    }

    // The five slots of `profs` fill PROF_ID in order; the default leaves them all at 0, which
    // names no teacher.
    TFrais *Frais(const char *libelle, double montant, std::array<int, 5> profs = {})
    {
        auto *f = new TFrais;
        f->LIBELLE = QString::fromUtf8(libelle);
        f->MONTANT = Currency::FromDouble(montant);
        f->ANNEE_SCOLAIRE = kAnneeVues;
        f->PROF_ID = profs;
        return ecole->GetAllFrais()->Add(f);
    }
    // The pupil id is stored unchecked, which lets a test attribute a fee to a pupil the school
    // does not hold.
    void Attribue(int eleve, const TFrais *f)
    {
        auto *r = new TFraisEleve2;
        r->ELEVE_ID = eleve;
        r->FRAIS_ID = f->Id;
        ecole->GetFraisEleves()->Add(r);
    }
    // The amount is not compared with the fee's, so a payment may fall short of it or exceed it,
    // as 5 on a fee of 12 or 25 on a fee of 20.
    void Paie(int eleve, const TFrais *f, double montant)
    {
        auto *m = new TPaiementEleve;
        m->ELEVE_ID = eleve;
        m->FRAIS_ID = f->Id;
        m->MONTANT = Currency::FromDouble(montant);
        m->DATE_PAIEMENT = TDateTime::EncodeDate(2024, 10, 2);
        ecole->GetPaiementsEleves()->AddWithoutGuard(m);
    }
    // The pupil is dereferenced unchecked, so `id` must be one the school holds.
    QString Nom(int id) const { return ecole->GetEleveById(id)->GetNomPrenom(); }

    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    QList<int> presents;
    // This initialiser runs before the constructor body, so the copy is taken before the rights
    // are raised.
    TUser savedUser = CurrentUser;
};

TEST_F(VuesPaiement, TeacherTreeListsHisFeesWithPaidAndUnpaidPupils)
{
    ASSERT_GE(school.teacherIds.size(), 2);
    const int prof = school.teacherIds[0];
    const int autre = school.teacherIds[1];
    const int a = presents[0], b = presents[1], c = presents[2];
    // Named in PROF_ID and PROF_ID3: listed twice.
    TFrais *sortie = Frais("Sortie théâtre", 12, {prof, 0, prof, 0, 0});
    // Named in PROF_ID5 only and given to no pupil.
    Frais("Excursion", 30, {0, 0, 0, 0, prof});
    TFrais *atelier = Frais("Atelier", 20, {0, prof, 0, 0, 0});
    Frais("Piscine", 5, {autre, 0, 0, 0, 0});
    // Saved before Attribue and Paie read the fees' Id.
    ASSERT_TRUE(ecole->GetAllFrais()->Save());
    Attribue(a, sortie);
    Attribue(b, sortie);
    Attribue(999999, sortie); // a pupil the year does not hold
    Attribue(a, atelier);
    Attribue(c, atelier);
    ASSERT_TRUE(ecole->GetFraisEleves()->Save());
    // The balances decide the states: 12 - 12 = 0, 12 - 5 = 7, 20 - 25 = -5 and 20 - 20 = 0. Only
    // the 7 leaves a pupil unpaid, and that one pupil puts both Sortie nodes out of order.
    Paie(a, sortie, 12);  // paid
    Paie(b, sortie, 5);   // owes 7
    Paie(a, atelier, 25); // in credit
    Paie(c, atelier, 20);
    ASSERT_TRUE(ecole->GetPaiementsEleves()->Save());

    const QList<TNoeudVisionProf> vue = BuildTeacherFeeView(*ecole, prof);
    struct Attendu
    {
        QString libelle;
        QStringList etats; // "name|state"
        bool enOrdre;
    };
    const QString enOrdre = QStringLiteral("En ordre"), nonPaye = QStringLiteral("Non payé");
    // Piscine is absent because it names the other teacher, and pupil 999999 gets no line.
    // Excursion has no pupils and so counts as in order.
    const QList<Attendu> attendus = {
        {QStringLiteral("Sortie théâtre"), {Nom(a) + "|" + enOrdre, Nom(b) + "|" + nonPaye}, false},
        {QStringLiteral("Sortie théâtre"), {Nom(a) + "|" + enOrdre, Nom(b) + "|" + nonPaye}, false},
        {QStringLiteral("Excursion"), {}, true},
        {QStringLiteral("Atelier"), {Nom(a) + "|" + enOrdre, Nom(c) + "|" + enOrdre}, true},
    };
    // Collection order: the fees as added, a fee once per column naming him.
    ASSERT_EQ(vue.size(), attendus.size());
    // The ASSERT above has already stopped the test if the sizes differ, so attendus[i] stays in
    // range.
    for (int i = 0; i < vue.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(vue[i].Libelle, attendus[i].libelle);
        QStringList etats;
        for (const TLigneVisionProf &l : vue[i].Eleves) {
            etats << l.Nom + "|" + l.Etat();
            EXPECT_EQ(l.Couleur(), l.EnOrdre ? QColor(215, 255, 215) : QColor(255, 102, 125));
            EXPECT_EQ(l.Classe, l.Eleve->Classe->GetLibelle());
        }
        EXPECT_EQ(etats, attendus[i].etats);
        EXPECT_EQ(vue[i].EnOrdre(), attendus[i].enOrdre);
        // A node takes the same two colours as its lines, chosen by its own state: one unpaid
        // pupil is enough for the red.
        EXPECT_EQ(vue[i].Couleur(), attendus[i].enOrdre ? QColor(215, 255, 215) : QColor(255, 102, 125));
    }
    // A user who is no teacher of any fee, or no teacher at all.
    EXPECT_TRUE(BuildTeacherFeeView(*ecole, school.teacherIds.last()).isEmpty());
    EXPECT_TRUE(BuildTeacherFeeView(*ecole, -1).isEmpty());
    // Unused PROF_ID columns hold 0, so a plain comparison would match nearly every fee here; id 0
    // must still give an empty view.
    EXPECT_TRUE(BuildTeacherFeeView(*ecole, 0).isEmpty());
}

// NULL and '0' both count as unpaid, '1' as paid, and a pupil who has left stays off the list
// whatever the column says.
TEST_F(VuesPaiement, LibraryListsPupilsAtSchoolWhoHaveNotPaid)
{
    ASSERT_FALSE(school.leftIds.isEmpty());
    const int a = presents[0], b = presents[1], d = presents[2];
    const int parti = school.leftIds[0];
    // Everybody starts as paid, so the pupils changed below are the only candidates for the list.
    ExecSql(QStringLiteral("UPDATE INFO_ELEVE SET BIBLIO_PAYE = '1'"));
    // The remark is stored with a space at each end; the check further down expects it trimmed.
    ExecSql(
        QStringLiteral("UPDATE INFO_ELEVE SET BIBLIO_PAYE = NULL, REMARQUE_PAIEMENT = ' payé en deux fois ' "
                       "WHERE ELEVE_ID = %1")
            .arg(a));
    // `parti` is given the same NULL as `b`, so only having left can keep him out.
    ExecSql(QStringLiteral("UPDATE INFO_ELEVE SET BIBLIO_PAYE = NULL WHERE ELEVE_ID IN (%1, %2)")
                .arg(b)
                .arg(parti));
    ExecSql(QStringLiteral("UPDATE INFO_ELEVE SET BIBLIO_PAYE = '0' WHERE ELEVE_ID = %1").arg(d));

    // Built twice: each pupil once, in class order.
    for (int fois = 0; fois < 2; ++fois) {
        const QList<TLigneBiblio> lignes = ListUnpaidLibrary(*ecole);
        QList<int> ids;
        for (const TLigneBiblio &l : lignes) {
            ids << l.Eleve->ELEVE_ID;
            EXPECT_EQ(l.Nom, l.Eleve->NOM.toUpper() + " " + l.Eleve->PRENOM);
            EXPECT_EQ(l.Classe, l.Eleve->Classe->GetLibelle());
            EXPECT_EQ(l.Remarque, l.Eleve->ELEVE_ID == a ? QStringLiteral("payé en deux fois") : QString());
        }
        // The expected order comes from walking the classes and their pupils, because a, b and d
        // need not follow each other that way.
        QList<int> attendus;
        for (int c = 0; c < ecole->NbClasses(); ++c)
            for (int i = 0; i < ecole->GetClasse(c)->NbEleves(); ++i) {
                const int id = ecole->GetClasse(c)->GetEleve(i)->ELEVE_ID;
                if (id == a || id == b || id == d)
                    attendus << id;
            }
        EXPECT_EQ(ids, attendus);
        EXPECT_EQ(TexteRecapBiblio(int(lignes.size())),
                  QStringLiteral("3 élèves ne sont pas en ordre de paiement !"));
    }
    // The same TEcole is asked again after a direct SQL update, so the list has to follow the
    // stored value at each call rather than one read earlier.
    ExecSql(QStringLiteral("UPDATE INFO_ELEVE SET BIBLIO_PAYE = '1'"));
    EXPECT_TRUE(ListUnpaidLibrary(*ecole).isEmpty());
}

// Zero, one and several each have their own sentence; only the last carries the number.
TEST(VuesPaiementTextes, CountAndSubtitle)
{
    EXPECT_EQ(TexteRecapBiblio(0), QStringLiteral("Tous les élèves sont en ordre de paiement"));
    EXPECT_EQ(TexteRecapBiblio(1), QStringLiteral("Un élève n'est pas en ordre de paiement !"));
    EXPECT_EQ(TexteRecapBiblio(12), QStringLiteral("12 élèves ne sont pas en ordre de paiement !"));
    // Seconds are dropped, not rounded: 14:05:59 gives 14h05.
    EXPECT_EQ(SousTitreRecapBiblio(TDateTime::EncodeDateTime(2025, 3, 4, 14, 5, 59)),
              QStringLiteral("Situation au mardi 4 mars 2025 à 14h05"));
    // The hour has no leading zero but the minutes keep two digits: 9h05.
    EXPECT_EQ(SousTitreRecapBiblio(TDateTime::EncodeDateTime(2025, 3, 4, 9, 5, 0)),
              QStringLiteral("Situation au mardi 4 mars 2025 à 9h05"));
}

} // namespace
