// The fee list and its attributions are changed only by a user with the
// change right and the school fees module; they charge nobody, so the money
// rights do not matter. Refused, nothing is written.

#include "core/Droits.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "fees/Class_ListeFrais.h"
#include "fees/FeesSchema.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

class DroitsListeFrais : public ::testing::Test
{
protected:
    DroitsListeFrais()
    {
        RegisterFeesSchema();
        env = std::make_unique<TestDataModule>();
    }

    static int Int(const QString &sql) { return FirstValue(sql).toInt(); }

    // A fee attributed to one year of study, written as the program.
    static int FraisAttribue(int n)
    {
        TListeFrais liste;
        auto *f = new TFraisAncien;
        f->LIBELLE = QStringLiteral("Piscine %1").arg(n);
        f->COUT = Currency::FromRaw(250000);
        f->TYPE_FRAIS = kListeFraisAnnee;
        liste.Add(f);
        EXPECT_TRUE(liste.Save());
        auto *a = new TFraisAttribution;
        a->ANNEE = 1 + n % 6;
        f->Attributions()->Add(a);
        EXPECT_TRUE(f->Attributions()->Save());
        return f->Id;
    }

    std::unique_ptr<TestDataModule> env;
};

struct TCheminFrais
{
    const char *nom;
    std::function<int(int n)> prepare; // as the program; gives the fee
    std::function<void(int fraisId, int n)> ecrit;
    const char *compte;
    int difference; // of the count, once written
};

struct TCasUtilisateur
{
    QString nom;
    TUser user;
    bool refuse;
};

// Every user of core's list, one lacking only the meals bit, one lacking
// only the school fees bit, and a process without a session.
std::vector<TCasUtilisateur> CasUtilisateurs()
{
    std::vector<TCasUtilisateur> cas;
    for (const TUtilisateurDroits &u : UtilisateursDroits())
        cas.push_back({QString::fromUtf8(u.nom), u.user, RefuseAttendu(u.manque, {.module = true})});
    for (int bit : {ModuleDroit::Repas, ModuleDroit::FraisScolaire}) {
        TUser u = UtilisateurTousDroits();
        u.Autorisation &= ~(qint64(1) << bit);
        cas.push_back({QStringLiteral("sans le bit %1").arg(bit), u, bit == ModuleDroit::FraisScolaire});
    }
    cas.push_back({QStringLiteral("sans session"), TUser{}, false});
    return cas;
}

} // namespace

TEST_F(DroitsListeFrais, EachWriteIsRefusedToWhomLacksARight)
{
    const TCheminFrais chemins[] = {
        {"frais de la liste", nullptr,
         [](int, int n) {
             TListeFrais liste;
             auto *f = new TFraisAncien;
             f->LIBELLE = QStringLiteral("Excursion %1").arg(n);
             f->COUT = Currency::FromRaw(120000);
             liste.Add(f);
             liste.Save();
         },
         "SELECT COUNT(*) FROM LISTE_FRAIS", 1},
        {"libellé d'un frais", FraisAttribue,
         [](int id, int n) {
             TListeFrais liste;
             liste.FindById(id)->LIBELLE = QStringLiteral("Renommé %1").arg(n);
             liste.Add(liste.FindById(id));
             liste.Save();
         },
         "SELECT COUNT(*) FROM LISTE_FRAIS WHERE LIBELLE LIKE 'Renomm%'", 1},
        {"attribution d'un frais", FraisAttribue,
         [](int id, int) {
             TListeFrais liste;
             auto *a = new TFraisAttribution;
             a->CODE_CLASSE = QStringLiteral("3A");
             liste.FindById(id)->Attributions()->Add(a);
             liste.FindById(id)->Attributions()->Save();
         },
         "SELECT COUNT(*) FROM LISTE_FRAIS_ATTRIBUTION", 1},
        {"suppression d'un frais", FraisAttribue,
         [](int id, int) {
             TListeFrais liste;
             liste.Delete(liste.FindById(id));
             liste.Save();
         },
         "SELECT (SELECT COUNT(*) FROM LISTE_FRAIS) + (SELECT COUNT(*) FROM LISTE_FRAIS_ATTRIBUTION)", -2},
    };
    int n = 0;
    for (const TCheminFrais &c : chemins)
        for (const TCasUtilisateur &u : CasUtilisateurs()) {
            ++n;
            const int id = c.prepare ? c.prepare(n) : 0;
            const QString compte = QString::fromLatin1(c.compte);
            const int avant = Int(compte);
            SessionDroits session(u.user);
            if (u.refuse) {
                try {
                    c.ecrit(id, n);
                    ADD_FAILURE() << c.nom << " / " << qPrintable(u.nom) << ": written";
                } catch (const EDroitRefuse &e) {
                    EXPECT_EQ(e.Message(), QStringLiteral("Vous n'êtes pas autorisé à faire cette action."));
                }
                EXPECT_EQ(Int(compte), avant) << c.nom << " / " << qPrintable(u.nom);
            } else {
                EXPECT_NO_THROW(c.ecrit(id, n)) << c.nom << " / " << qPrintable(u.nom);
                EXPECT_EQ(Int(compte), avant + c.difference) << c.nom << " / " << qPrintable(u.nom);
            }
        }
}

// A refused deletion leaves the fee and its attributions held by the list,
// ready for a save by a user who may.
TEST_F(DroitsListeFrais, ARefusedDeletionKeepsTheFeeWhole)
{
    const int id = FraisAttribue(1);
    TListeFrais liste;
    TFraisAncien *frais = liste.FindById(id);
    ASSERT_TRUE(frais);
    {
        TUser lecture = UtilisateurTousDroits();
        lecture.DroitModification = false;
        SessionDroits session(lecture);
        EXPECT_THROW(liste.Delete(frais), EDroitRefuse);
    }
    ASSERT_EQ(liste.FindById(id), frais);
    EXPECT_EQ(frais->Attributions()->Count(), 1);
    EXPECT_FALSE(liste.IsModified());
    EXPECT_FALSE(frais->Attributions()->IsModified());
    SessionDroits session(UtilisateurTousDroits());
    liste.Delete(frais);
    EXPECT_TRUE(liste.Save());
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM LISTE_FRAIS_ATTRIBUTION")), 0);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM LISTE_FRAIS")), 0);
}
