#pragma once

// The records the pupil writers of the school year take and give
// (TEcole::ImporteIdentiteEleve..., TEcole::ChargeEleveTrouve), and the
// helpers their sources share.

#include "core/base/TDateTime.h"

#include <QString>
#include <cstdint>
#include <functional>

class TQuery;

// One pupil of an imported student file: the administration's (ordinary or
// special teaching) or the other school software's. The field names say the
// column each feeds.
struct TInfoSiel
{
    QString CodeImplantation; // ETUDES.CODE_IMPLANTATION
    QString Matricule;        // ELEVES.MATRICULE
    QString Sexe;             // SEXE_TYPE
    TDateTime NaissanceDate;
    QString CodePaysNais;
    QString LieuNaissance;
    QString Nom;
    QString Prenom;
    QString Adresse;
    QString Numero;
    QString NumBoite;
    QString CodePostal; // CODE_POSTAL2
    QString Localite;
    QString CodePays;
    QString CodeNationalite;
    QString Niss;
    QString ClasseCode;
    QString LibelleClasse; // the reader's own, not written
    TDateTime InscriptionDate;
    QString SousClasse;
    QString LibelleGrille; // the reader's own, not written
    QString NomResp;
    QString PrenomResp;
    QString QualiteResp;
    QString TelDomicile;
    QString TelBureau;
    QString Telephone3;
    QString Mail;
    QString Resp2Nom;
    QString Resp2Prenom;
    QString Resp2Qualite;
    QString Resp2Telephone1;
    QString Resp2Telephone2;
    QString Resp2Telephone3;
    QString Resp2Mail;
    QString GrilleCode;
    QString CodeReligion;
    QString CodeLangue1;
    QString CodeLangue2;
    QString CodeLangue3;
    // Taken when the languages above are empty.
    QString CodeLangueAlt1;
    QString CodeLangueAlt2;
    QString CodeLangueAlt3;
    QString CodeIntExt;
    std::int32_t EcoleId = 0; // school of an earlier study
    QString LibelleOption;    // option of an earlier study
    bool Fondamental = false; // FLG_FONDAMENTAL
    QString Resp2Adresse;
    QString Resp2Numero;
    QString Resp2NumBoite;
    QString Resp2CodePostal;
    QString Resp2Localite;
    QString Resp2CodePays;
    QString Type;             // special teaching: TYPE
    QString Forme;            // FORME
    QString PhaseSp;          // PHASE_SP, also the phase of a grid made here
    QString Maturite;         // MATURITE
    QString DescriptifGrille; // DESCRIPTIF of a grid made here
    QString Reserve;          // the reader's own, not written
    // The file named a country the country table does not know: the pupil's
    // stored birth country, nationality, address country or second
    // responsable's country stands.
    bool GardePaysNais = false;
    bool GardeNationalite = false;
    bool GardePays = false;
    bool GardeResp2Pays = false;
};

// A pupil found in the database: identity, address and latest study,
// named after their columns. All zero and empty when none was found.
struct TEleveTrouve
{
    int ELEVE_ID = 0;
    QString NOM;
    QString PRENOM;
    TDateTime NAISSANCE_DATE;
    QString SEXE_TYPE;
    QString CODE_NATIONALITE;
    QString LIEU_NAISSANCE;
    QString CODE_PAYS_NAIS;
    QString ADRESSE;
    QString NUMERO;
    QString CODE_POSTAL2;
    QString NUM_BOITE;
    QString LOCALITE;
    QString NOM_RESP;
    QString PRENOM_RESP;
    int RESPONSABLE1_CIVILITE = 0;
    QString QUALITE_RESP;
    QString TEL_DOMICILE;
    QString TEL_BUREAU;
    QString TEL_SMS;
    QString RESPONSABLE2_NOM;
    QString RESPONSABLE2_PRENOM;
    QString RESPONSABLE2_QUALITE;
    QString RESPONSABLE2_TELEPHONE1;
    QString RESPONSABLE2_TELEPHONE2;
    QString RESPONSABLE2_ADRESSE;
    QString RESPONSABLE2_CODE_POSTAL;
    QString RESPONSABLE2_LOCALITE;
    int ANNEE_SCOLAIRE = 0;
    QString CLASSE_CODE;
    QString GRILLE_CODE;
    QString LIBELLE_OFFICIEL;
    int NIVEAU = 0;
    int TYPE_ENSEIGNEMENT = 0;
};

// One period of the DASPA report card.
struct TPeriodeDaspa
{
    std::int32_t AnneeScolaire = 0;
    std::int32_t Periode = 0;
    TDateTime DateDebut;
    TDateTime DateFin;
};

namespace EcritureEleves {

// Runs `work` in a transaction of the main database, or in the caller's
// when one is open: committed when it returns (true, for a bool), rolled
// back when it raises or returns false. Inside the caller's transaction a
// false must leave nothing written: the caller decides.
void EnTransaction(const std::function<bool()> &work, bool *result = nullptr);

// A text parameter; an empty text is NULL, as the rows hold it, unless
// `videNull` is false (a comparison with COALESCE(column, '')).
void Texte(TQuery &q, const char *name, const QString &value, bool videNull = true);
// A date parameter; NULL for a zero date.
void Date(TQuery &q, const char *name, TDateTime value);
void Entier(TQuery &q, const char *name, qint64 value);

// A new ETUDE_ID; raises Exception when the counter cannot be drawn (its
// message was shown).
int NouvelleEtudeId();

// Closes the pupil's open rows of the year (temporary rows aside) on `date`;
// raises Exception when there is none (the pupil left already).
void FermeEtudeOuverte(int eleveId, int annee, TDateTime date, TDateTime maj);

} // namespace EcritureEleves
