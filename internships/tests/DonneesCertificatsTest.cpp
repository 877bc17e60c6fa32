// What the documents read of a year: certificates, study rows, sites and the
// earlier years the transmission needs, on the fixture school.

#include "core/Database.h"
#include "demo/SchoolFixture.h"
#include "internships/Class_Diplomes.h"
#include "internships/DocumentsCertificats.h"
#include "internships/InternshipsSchema.h"
#include "internships/TransmissionCertificats.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int kDoAnnee = 2025;

class DonneesCertificats : public ::testing::Test
{
protected:
    DonneesCertificats()
    {
        RegisterDemoSchema();
        RegisterInternshipsSchema();
        env = std::make_unique<TestDataModule>();
        BuildSchoolFixture({.students = 60, .year = kDoAnnee});
        ecole = Ecole();
        for (int i = 0; i < ecole->NbClasses() && !classe; ++i)
            if (ecole->GetClasse(i)->NbEleves() >= 3)
                classe = ecole->GetClasse(i);
    }

    static std::unique_ptr<TEcole> Ecole()
    {
        return std::make_unique<TEcole>(QStringLiteral("0"), kDoAnnee, QString(), false, TDateTime(), std::nullopt,
                                        false);
    }

    QList<TEleve *> Eleves(TClasse *k) const
    {
        QList<TEleve *> l;
        for (int e = 0; e < k->NbEleves(); ++e)
            l.append(k->GetEleve(e));
        return l;
    }

    std::unique_ptr<TestDataModule> env;
    std::unique_ptr<TEcole> ecole;
    TClasse *classe = nullptr;
};

} // namespace

TEST_F(DonneesCertificats, LitCertificatsEtudesEtSortiesDeLaClasse)
{
    ASSERT_NE(classe, nullptr);
    TEleve *reussi = classe->GetEleve(0);
    TEleve *refuse = classe->GetEleve(1);
    TEleve *sorti = classe->GetEleve(2);
    TDiplome *d = reussi->GetOrCreateDiplome(2, 1, 1);
    d->NUMERO = QStringLiteral("1234-56789");
    ASSERT_TRUE(reussi->GetDiplomes()->Save());
    refuse->GetOrCreateDiplome(2, 4, 1);
    ASSERT_TRUE(refuse->GetDiplomes()->Save());
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("UPDATE ETUDES SET DATE_SORTIE = :dSortie WHERE ELEVE_ID = :iEleve AND "
                                   "ANNEE_SCOLAIRE = :iAnnee"));
        q.ParamByName(QStringLiteral("dSortie")).SetAsDateTime(TDateTime::EncodeDate(kDoAnnee + 1, 2, 1));
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(sorti->ELEVE_ID);
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(kDoAnnee);
        q.ExecSQL();
    }
    const int idReussi = reussi->ELEVE_ID, idRefuse = refuse->ELEVE_ID, idSorti = sorti->ELEVE_ID;
    const QString code = classe->ClasseCode, grille = classe->GrilleCode;
    const QString nomReussi = reussi->NOM + QLatin1Char(' ') + reussi->PRENOM;

    // A fresh year, as the wizard reads it after the writes (the pupils above go with the old one).
    classe = nullptr;
    ecole = Ecole();
    TClasse *k = nullptr;
    for (int i = 0; i < ecole->NbClasses() && !k; ++i)
        if (ecole->GetClasse(i)->ClasseCode == code && ecole->GetClasse(i)->GrilleCode == grille)
            k = ecole->GetClasse(i);
    ASSERT_NE(k, nullptr);
    const TClasseCertificat donnees = DonneesClasseCertificat(*ecole, *k, Eleves(k), 2);
    EXPECT_EQ(donnees.ClasseCode, code);
    const auto trouve = [&](int id) -> const TEleveCertificat * {
        for (const TEleveCertificat &e : donnees.Eleves)
            if (e.EleveId == id)
                return &e;
        return nullptr;
    };
    ASSERT_TRUE(trouve(idReussi) && trouve(idRefuse) && trouve(idSorti));
    EXPECT_EQ(trouve(idReussi)->Resultat, 1);
    EXPECT_EQ(trouve(idReussi)->SessionDiplome, 1);
    EXPECT_EQ(trouve(idReussi)->Numero, QStringLiteral("1234-56789"));
    EXPECT_FALSE(trouve(idReussi)->CleAnnexe.isEmpty());
    EXPECT_TRUE(trouve(idReussi)->Present());
    EXPECT_EQ(trouve(idRefuse)->Resultat, 4);
    EXPECT_TRUE(trouve(idSorti)->SortiAvantFin);
    EXPECT_EQ(trouve(idSorti)->Resultat, 0);
    // The fixture has no earlier upper-cycle year: the query answers nothing.
    EXPECT_TRUE(trouve(idReussi)->ReussitePremiereSuperieur.IsZero());

    // The transmission then reports the pupil and writes no file.
    TContexteDocumentsCertificats c = ContexteDocumentsCertificats(*ecole, 2, 1);
    EXPECT_EQ(c.AnneeScolaire, kDoAnnee);
    TClasseCertificat generale = donnees;
    generale.TypeEnseignement = 1;
    QTemporaryDir dossier;
    const TResultatTransmission r = EcrireTransmissionAnnexeA(c, {generale}, dossier.path());
    EXPECT_TRUE(r.Fichiers.isEmpty());
    ASSERT_EQ(r.Avertissements.size(), 1);
    EXPECT_TRUE(r.Avertissements[0].endsWith(nomReussi));
}
