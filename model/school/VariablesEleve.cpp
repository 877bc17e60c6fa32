#include "model/school/VariablesEleve.h"

#include "core/ConstantLists.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "model/school/Class_ListeEcole.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

namespace {

void SetValeur(QStringList &variables, const QString &nom, const QString &valeur)
{
    const QString prefixe = nom + QLatin1Char('=');
    for (QString &ligne : variables)
        if (ligne.startsWith(prefixe)) {
            ligne = prefixe + valeur;
            return;
        }
    variables.append(prefixe + valeur);
}

} // namespace

void AjouteVariablesEleve(QStringList &variables, TEleve *eleve)
{
    if (!eleve)
        return;
    const tInfoEleve info = eleve->GetInfo();
    const tAdresseEleve adresse = eleve->GetAdresse();
    const tEtudeEleve etude = eleve->GetEtude();
    const QString rue1 = eleve->GetAdresseResponsable1();
    const TGrille *grille = eleve->GetGrille();
    const QList<QPair<const char *, QString>> valeurs = {
        {"DateJour", FormatDateLong(Clock::Today())},
        {"NomEleve", eleve->GetNomMajuscule()},
        {"PrenomEleve", eleve->PRENOM},
        {"Matricule", eleve->GetMatricule()},
        {"NumeroNational", info.NISS},
        {"Sexe", info.SEXE_TYPE},
        {"Nationalite", info.CODE_NATIONALITE},
        {"DateNaissance", FormatDateShort(eleve->NAISSANCE_DATE)},
        {"LocaliteNaissance", info.LIEU_NAISSANCE},
        {"PaysNaissance", info.CODE_PAYS_NAIS},
        {"AdresseEleve", rue1},
        {"CodePostalEleve", adresse.CODE_POSTAL},
        {"LocaliteEleve", adresse.LOCALITE},
        {"PaysEleve", adresse.LIBELLE_PAYS},
        // The first responsable lives at the record's main address.
        {"AdresseResponsable1", rue1},
        {"CodePostalResponsable1", adresse.CODE_POSTAL},
        {"LocaliteResponsable1", adresse.LOCALITE},
        {"PaysResponsable1", adresse.LIBELLE_PAYS},
        {"CiviliteResponsable1", Titres.value(adresse.RESPONSABLE1_CIVILITE)},
        {"NomResponsable1", adresse.NomDestinataire},
        {"PrenomResponsable1", adresse.PrenomDestinataire},
        {"CiviliteResponsable2", Titres.value(adresse.RESPONSABLE2_CIVILITE)},
        {"NomResponsable2", adresse.RESPONSABLE2_NOM},
        {"PrenomResponsable2", adresse.RESPONSABLE2_PRENOM},
        {"AdresseResponsable2", eleve->GetAdresseResponsable2()},
        {"CodePostalResponsable2", adresse.RESPONSABLE2_CODE_POSTAL},
        {"LocaliteResponsable2", adresse.RESPONSABLE2_LOCALITE},
        {"PaysResponsable2", adresse.RESPONSABLE2_LIBELLE_PAYS},
        {"AncienEtablissement", etude.ANCIENNE_ECOLE},
        {"Implantation", etude.CODE_IMPLANTATION},
        {"CodeClasse", etude.CLASSE_CODE},
        {"CodeGrille", etude.GRILLE_CODE},
        {"SousClasse", etude.SOUS_CLASSE},
        {"DateInscription", FormatDateShort(etude.INSCRIPTION_DATE)},
        {"Langue1", etude.CODE_LANGUE},
        {"Langue2", etude.CODE_LANGUE_2},
        {"Langue3", etude.CODE_LANGUE_3},
        {"ChoixPhilosophique", etude.CODE_RELIGION},
        {"Option", grille ? grille->GetLibelleOfficiel() : QString()},
        {"TypeEnseignement", eleve->Classe ? eleve->Classe->GetLibelleType() : QString()},
        {"AnneeEtude", YearOfStudyLabel(etude.NIVEAU)},
        {"AnneeScolaire", QString::number(eleve->AnneeScolaire) + QStringLiteral(" - ") +
                              QString::number(eleve->AnneeScolaire + 1)},
        {"NomDirection", GlobalParams.DIR_NOM},
        {"PrenomDirection", GlobalParams.DIR_PRENOM},
        {"FonctionDirection", GlobalParams.DIR_FONCT},
    };
    for (const auto &[nom, valeur] : valeurs)
        SetValeur(variables, QLatin1String(nom), valeur);
    if (const auto ecole = eleve->GetEcolePrecedente()) {
        SetValeur(variables, QStringLiteral("NomEcolePrec"), ecole->NOM);
        SetValeur(variables, QStringLiteral("AdresseEcolePrec"), ecole->ADRESSE);
        SetValeur(variables, QStringLiteral("CPEcolePrec"), ecole->CODE_POSTAL);
        SetValeur(variables, QStringLiteral("LocaliteEcolePrec"), ecole->LOCALITE);
    }
}
