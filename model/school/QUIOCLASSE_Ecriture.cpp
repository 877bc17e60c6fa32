// The pupil's identity, address and study rows written through the school
// year, and the helpers the other pupil writers share.

#include "model/school/QUIOCLASSE.h"

#include "core/Database.h"
#include "core/Droits.h"
#include "core/MajConditionnee.h"
#include "core/TBaseClasse.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "model/school/EcritureEleves.h"
#include "model/student/Class_Eleve.h"

#include <limits>

namespace EcritureEleves {

// Runs work in a transaction and joins one that is already open. In the joined case nothing is
// committed or rolled back here: a false answer is only passed on through result, and the code
// that opened the transaction decides. In an own transaction, true commits, false rolls back
// without throwing, and an exception rolls back and goes on to the caller. A caller whose work can
// return false has to pass result to learn of it.
void EnTransaction(const std::function<bool()> &work, bool *result)
{
    TDatabase *db = DataModule1->DBItm;
    if (db->InTransaction()) {
        const bool ok = work();
        if (result)
            *result = ok;
        return;
    }
    db->StartTransaction();
    bool ok = false;
    try {
        ok = work();
    } catch (...) {
        // The rollback comes before the rethrow because a transaction left open on this shared
        // connection would make the next call take the joined branch, and its writes would then
        // wait for a commit that call does not make.
        db->Rollback();
        throw;
    }
    if (ok)
        db->Commit();
    else
        db->Rollback();
    // Reached only when work returned: after an exception, result still holds whatever the caller
    // had put in it.
    if (result)
        *result = ok;
}

// Binds a text parameter. With videNull an empty value becomes NULL; without it the parameter gets
// an empty text, and a null QString is first replaced by an empty one so that both are bound
// alike.
void Texte(TQuery &q, const char *name, const QString &value, bool videNull)
{
    TParam &p = q.ParamByName(QLatin1String(name));
    if (videNull && value.isEmpty())
        p.Clear();
    else
        p.SetAsString(value.isNull() ? QStringLiteral("") : value);
}

// A zero TDateTime stands for "no date" in these writers, so it is bound as NULL and not stored as
// a real day.
void Date(TQuery &q, const char *name, TDateTime value)
{
    TParam &p = q.ParamByName(QLatin1String(name));
    if (value.IsZero())
        p.Clear();
    else
        p.SetAsDateTime(value);
}

// Has no form for "none": 0 and negative numbers are bound as they are, so a caller that needs
// NULL has to clear the parameter itself.
void Entier(TQuery &q, const char *name, qint64 value)
{
    q.ParamByName(QLatin1String(name)).SetAsInteger(value);
}

// Throws where the counter gives no usable number, so callers never see an identifier below 1.
// Both callers draw inside EnTransaction, where the exception also undoes what was written before
// the draw.
int NouvelleEtudeId()
{
    const int id = DataModule1->NextCounter(QStringLiteral("ETUDES"));
    if (id < 1)
        throw Exception(QStringLiteral("Aucun identifiant n'a pu être tiré pour l'étude de l'élève : "
                                       "rien n'a été enregistré."));
    return id;
}

// Ends the pupil's current study row of one year by giving it an exit date. An update that touches
// no row means there was nothing to close; the exception then stops the caller's transaction
// before it adds a new row.
void FermeEtudeOuverte(int eleveId, int annee, TDateTime date, TDateTime maj)
{
    TQueryInternal q;
    // COALESCE is needed because TEMPORAIRE is NULL in ordinary rows: NULL <> 'O' is not true in
    // SQL, so without it those rows would be left open. Rows marked "O" are passed over.
    q.SQL().Add(
        QStringLiteral("UPDATE ETUDES SET DATE_SORTIE = :dtSortie, DATE_MAJ = :dtMaj "
                       "WHERE ELEVE_ID = :iEleveId AND ANNEE_SCOLAIRE = :iAnnee AND DATE_SORTIE IS NULL "
                       "AND COALESCE(TEMPORAIRE, '') <> :sTemp"));
    Date(q, "dtSortie", date);
    Date(q, "dtMaj", maj);
    Entier(q, "iEleveId", eleveId);
    Entier(q, "iAnnee", annee);
    Texte(q, "sTemp", QStringLiteral("O"));
    q.ExecSQL();
    if (q.RowsAffected() < 1)
        throw Exception(QStringLiteral("Cet élève n'etait déjà plus inscrit dans l'établissement."));
}

} // namespace EcritureEleves

using namespace EcritureEleves;

namespace {

// A field's text; an empty text is NULL, as every other writer of these
// rows leaves it (a blank is kept: it is not empty).
void EcritTexte(TQuery &q, const char *column, const QString &value)
{
    TField &f = q.FieldByName(QLatin1String(column));
    if (value.isEmpty())
        f.Clear();
    else
        f.SetAsString(value);
}

// Like EcritTexte, needs the query to be in Append or Edit already. A zero date empties the
// column, so saving without a date removes the one stored before.
void EcritDate(TQuery &q, const char *column, TDateTime value)
{
    TField &f = q.FieldByName(QLatin1String(column));
    if (value.IsZero())
        f.Clear();
    else
        f.SetAsDateTime(value);
}

} // namespace

// Creates the pupil when eleveId is -1 and otherwise updates the existing row. Returns the
// identifier written, or 0 when nothing was saved. All the columns are rewritten from the
// arguments, so an empty argument clears its column. The loaded pupil is brought up to date only
// after Post, so a failed write leaves it unchanged.
int TEcole::SaveEleve(int eleveId, const QString &nom, const QString &prenom, const QString &sexe,
                      const QString &lieuNaissance, const QString &codePaysNais, TDateTime naissanceDate,
                      const QString &codeNationalite, const QString &niss, const QString &matricule)
{
    ExigeDroit();
    TQueryInternal q;
    q.SQL().Add(QStringLiteral("SELECT * FROM ELEVES WHERE ELEVE_ID = :iEleveId"));
    Entier(q, "iEleveId", eleveId);
    // Opened for a new pupil too: Append adds its row to this open set.
    q.Open();
    int id = eleveId;
    if (eleveId == -1) {
        // The draw tells the user why it failed; no row may get a key below 1.
        id = DataModule1->NextCounter(QStringLiteral("ELEVES"));
        if (id < 1)
            return 0;
        q.Append();
        q.FieldByName(QStringLiteral("ELEVE_ID")).SetAsInteger(id);
    } else if (q.RecordCount() == 1) {
        q.Edit();
    } else {
        // Any count other than one ends here, zero included, because Edit needs exactly one row to
        // work on.
        ShowMessage(
            QStringLiteral("Il existe plusieurs élèves avec le même identifiant.\r\nOpération Annulée."));
        return 0;
    }
    EcritTexte(q, "NOM", nom);
    EcritTexte(q, "PRENOM", prenom);
    EcritTexte(q, "SEXE_TYPE", sexe);
    EcritTexte(q, "LIEU_NAISSANCE", lieuNaissance);
    EcritTexte(q, "CODE_PAYS_NAIS", codePaysNais);
    EcritDate(q, "NAISSANCE_DATE", naissanceDate);
    EcritTexte(q, "CODE_NATIONALITE", codeNationalite);
    EcritTexte(q, "NISS", niss);
    EcritTexte(q, "MATRICULE", matricule);
    q.Post();

    // A pupil the loaded year does not hold has no object to refresh; the row is saved and its
    // identifier returned all the same.
    if (TEleve *eleve = GetEleveById(id)) {
        eleve->NOM = nom;
        eleve->PRENOM = prenom;
        eleve->NAISSANCE_DATE = naissanceDate;
        eleve->MATRICULE = matricule;
        // info is a separate copy: the changes reach the pupil only through SetInfo below.
        tInfoEleve info = eleve->GetInfo();
        info.SetSexeType(sexe);
        info.LIEU_NAISSANCE = lieuNaissance;
        info.CODE_PAYS_NAIS = codePaysNais;
        info.CODE_NATIONALITE = codeNationalite;
        info.NISS = niss;
        eleve->SetInfo(info);
        InvalidateIndexEleves();
    }
    return id;
}

// Writes the pupil's address row and creates it on the first save. An empty text clears its
// column, so callers must pass the full address and not just the changed parts. Only the table is
// written here, not the address held by the loaded pupil, and the mail flag that
// SetMailResponsable1 handles is not among the columns set.
void TEcole::SaveAdresse(int eleveId, const QString &adresse, const QString &numero,
                         const QString &codePostal, const QString &localite, const QString &telDomicile,
                         const QString &telBureau, const QString &nomResp, const QString &prenomResp,
                         const QString &codePays, const QString &qualiteResp, const QString &numBoite,
                         std::uint8_t civilite)
{
    ExigeDroit();
    TQueryInternal q;
    q.SQL().Add(QStringLiteral("SELECT * FROM ADRESSE WHERE ELEVE_ID = :iEleveId"));
    Entier(q, "iEleveId", eleveId);
    q.Open();
    if (q.IsEmpty()) {
        q.Append();
        q.FieldByName(QStringLiteral("ELEVE_ID")).SetAsInteger(eleveId);
    } else {
        q.First();
        q.Edit();
    }
    EcritTexte(q, "ADRESSE", adresse);
    EcritTexte(q, "NUMERO", numero);
    EcritTexte(q, "CODE_POSTAL2", codePostal);
    EcritTexte(q, "LOCALITE", localite);
    EcritTexte(q, "TEL_DOMICILE", telDomicile);
    EcritTexte(q, "TEL_BUREAU", telBureau);
    EcritTexte(q, "NOM_RESP", nomResp);
    EcritTexte(q, "PRENOM_RESP", prenomResp);
    EcritTexte(q, "CODE_PAYS", codePays);
    EcritTexte(q, "QUALITE_RESP", qualiteResp);
    EcritTexte(q, "NUM_BOITE", numBoite);
    // Stored as a number even when it is 0: unlike the texts above, this column is not set to
    // NULL.
    q.FieldByName(QStringLiteral("RESPONSABLE1_CIVILITE")).SetAsInteger(civilite);
    q.Post();
}

// Does nothing for a pupil the year does not hold, since the old value of the flag comes from the
// loaded address.
void TEcole::SetMailResponsable1(int eleveId, bool actif)
{
    ExigeDroit();
    TEleve *eleve = GetEleveById(eleveId);
    if (!eleve)
        return;
    // The box turns from the cached flag, the one the page shows.
    tAdresseEleve adresseEleve = eleve->GetAdresse();
    MajConditionnee(QStringLiteral("ADRESSE"), {{QStringLiteral("ELEVE_ID"), eleveId}},
                    {{QStringLiteral("FLG_RESPONSABLE1_MAIL"), QStringLiteral("Courriel (responsable 1)"),
                      adresseEleve.FLG_RESPONSABLE1_MAIL, actif ? 1 : 0}});
    // Follows the database update, so an exception there leaves the cached flag at its former
    // value.
    adresseEleve.FLG_RESPONSABLE1_MAIL = actif ? 1 : 0;
    eleve->SetAdresse(adresseEleve);
}

// Saves the pupil's study row, either the open one of the loaded year or, with temporaire, the one
// marked "O". The first row found is edited; when there is none, a new one is added with a drawn
// identifier. All the listed columns are rewritten, so an empty text clears what was stored.
void TEcole::SaveEtudeEleve(int eleveId, const QString &classeCode, const QString &grilleCode,
                            TDateTime dateInscription, const QString &sousClasse, const QString &codeReligion,
                            const QString &codeLangue, const QString &codeImplantation,
                            const QString &codeLangue2, const QString &codeLangue3,
                            const QString &ancienneEcole, bool temporaire, int titulaireId)
{
    // Study rows belong to a school year, so the rights check is also told whether the loaded year
    // is a past one.
    ExigeDroit({.AnneePassee = AnneePassee});
    TQueryInternal q;
    // A temporary row carries an exit date, set below, so the search for an open row would not
    // find it: it is looked up by its mark instead. That search names no year, and the row found
    // takes the loaded year when saved.
    if (temporaire) {
        q.SQL().Add(
            QStringLiteral("SELECT * FROM ETUDES WHERE ELEVE_ID = :iEleveId AND TEMPORAIRE = :sTemp"));
        Texte(q, "sTemp", QStringLiteral("O"));
    } else {
        q.SQL().Add(QStringLiteral("SELECT * FROM ETUDES WHERE ELEVE_ID = :iEleveId AND DATE_SORTIE IS NULL "
                                   "AND ANNEE_SCOLAIRE = :iAnnee ORDER BY ETUDE_ID"));
        Entier(q, "iAnnee", AnneeScolaire);
    }
    Entier(q, "iEleveId", eleveId);
    const TDateTime maj = GetDateServeur();
    // The search, the draw of the identifier and the Post share one transaction. The work only
    // returns true: failures leave as exceptions, which is why no result is asked for.
    EnTransaction([&] {
        q.Open();
        const bool nouvelle = q.IsEmpty();
        if (nouvelle) {
            // Drawn before Append, so a failed draw throws while no half-filled row is pending.
            const int etudeId = NouvelleEtudeId();
            q.Append();
            q.FieldByName(QStringLiteral("ETUDE_ID")).SetAsInteger(etudeId);
        } else {
            q.First();
            q.Edit();
        }
        q.FieldByName(QStringLiteral("ELEVE_ID")).SetAsInteger(eleveId);
        EcritTexte(q, "CLASSE_CODE", classeCode);
        EcritTexte(q, "GRILLE_CODE", grilleCode);
        EcritDate(q, "INSCRIPTION_DATE", dateInscription);
        // A new temporary row has no sub-class yet: a blank keeps it apart
        // from the rows without one.
        EcritTexte(q, "SOUS_CLASSE", temporaire && nouvelle ? QStringLiteral(" ") : sousClasse);
        EcritTexte(q, "CODE_RELIGION", codeReligion);
        EcritTexte(q, "CODE_LANGUE", codeLangue);
        EcritTexte(q, "CODE_IMPLANTATION", codeImplantation);
        EcritTexte(q, "CODE_LANGUE_2", codeLangue2);
        EcritTexte(q, "CODE_LANGUE_3", codeLangue3);
        EcritTexte(q, "ANCIENNE_ECOLE", ancienneEcole);
        if (temporaire) {
            EcritTexte(q, "TEMPORAIRE", QStringLiteral("O"));
            // The exit date is 30 June two calendar years on: with AnneeScolaire 2023 it is
            // 30/06/2025. Having one keeps the row out of queries that look for DATE_SORTIE IS
            // NULL.
            EcritDate(q, "DATE_SORTIE", TDateTime::EncodeDate(AnneeScolaire + 2, 6, 30));
        }
        TField &titulaire = q.FieldByName(QStringLiteral("TITULAIRE_ID"));
        // Identifiers start at 1, so 0 or a negative titulaireId means none and is stored as NULL.
        if (titulaireId >= 1)
            titulaire.SetAsInteger(titulaireId);
        else
            titulaire.Clear();
        q.FieldByName(QStringLiteral("ANNEE_SCOLAIRE")).SetAsInteger(AnneeScolaire);
        EcritDate(q, "DATE_MAJ", maj);
        q.Post();
        return true;
    });

    // Only these two fields of the loaded study are refreshed; the pupil is not moved to another
    // loaded class.
    if (TEleve *eleve = GetEleveById(eleveId)) {
        tEtudeEleve etude = eleve->GetEtude();
        etude.SOUS_CLASSE = sousClasse;
        etude.ANCIENNE_ECOLE = ancienneEcole;
        eleve->SetEtude(etude);
    }
}

// Moves a pupil to another class by closing the current study row and inserting a new one, so the
// former class stays on record. Both steps succeed or fail together. On a database failure the
// message is shown here and the exception goes on, so a caller must still catch it but need not
// show it again.
void TEcole::ChangeClasseEleve(TEleve *eleve, const QString &classeCode, const QString &grilleCode,
                               TDateTime dateChangement, const QString &sousClasse,
                               const QString &codeReligion, const QString &codeLangue,
                               const QString &codeImplantation, const QString &codeLangue2,
                               const QString &codeLangue3)
{
    ExigeDroit({.AnneePassee = AnneePassee});
    // Compares addresses, not just identifiers: a copy of a pupil is refused, because the update
    // at the end must reach the year's own object.
    if (!eleve || GetEleveById(eleve->ELEVE_ID) != eleve)
        throw Exception(QStringLiteral("Aucun élève n'a été trouvé"));
    // The time of day is dropped so that the year tests and jour - 1 below work on whole days.
    const TDateTime jour = DateOnly(dateChangement);
    // A change after the year's last day opens the row of the next year, as
    // the imports do; any other date outside the year is refused.
    int annee = AnneeScolaire;
    if (!IsDateDansAnnee(jour)) {
        if (jour > GetDateFinAnnee() && SchoolYearOf(jour) == AnneeScolaire + 1)
            annee = AnneeScolaire + 1;
        else
            throw Exception(QStringLiteral("La date du changement de classe (%1) ne tombe pas dans l'année "
                                           "scolaire %2 ni dans la suivante : rien n'a été modifié.")
                                .arg(jour.ToDate().toString(QStringLiteral("dd/MM/yyyy")))
                                .arg(AnneeScolaire));
    }
    const tEtudeEleve etude = eleve->GetEtude();
    const TDateTime maj = GetDateServeur();
    try {
        EnTransaction([&] {
            // Closing comes first: were the new row inserted before it in the same year, this
            // update would find that row open too and close it. The old row ends the day before
            // the change, so a change on 15/01 gives an exit on 14/01 and the two rows do not
            // overlap. The year closed is the loaded one even when the new row goes to the next.
            FermeEtudeOuverte(eleve->ELEVE_ID, AnneeScolaire, jour - 1, maj);
            TQueryInternal q;
            q.SQL().Add(QStringLiteral(
                "INSERT INTO ETUDES (ETUDE_ID, ELEVE_ID, CLASSE_CODE, GRILLE_CODE, SOUS_CLASSE, "
                "INSCRIPTION_DATE, "
                "ANNEE_SCOLAIRE, DATE_INS_CLASSE, CODE_RELIGION, CODE_LANGUE, CODE_IMPLANTATION, "
                "CODE_LANGUE_2, "
                "CODE_LANGUE_3, DATE_MAJ) VALUES (:iEtudeId, :iEleveId, :sClasseCode, :sGrilleCode, "
                ":sSousClasse, :dtInscription, :iAnnee, :dtInsClasse, :sReligion, :sLangue, :sImplantation, "
                ":sLangue2, :sLangue3, :dtMaj)"));
            Entier(q, "iEtudeId", NouvelleEtudeId());
            Entier(q, "iEleveId", eleve->ELEVE_ID);
            Texte(q, "sClasseCode", classeCode);
            Texte(q, "sGrilleCode", grilleCode);
            Texte(q, "sSousClasse", sousClasse);
            // In the next year the pupil's first day there is the change.
            Date(q, "dtInscription", annee == AnneeScolaire ? etude.INSCRIPTION_DATE : jour);
            Entier(q, "iAnnee", annee);
            // Holds the day of the change in both cases, while the enrolment date survives a
            // change within the year: enrolled on 01/09 and moved on 15/01, the new row keeps
            // 01/09 above and takes 15/01 here.
            Date(q, "dtInsClasse", jour);
            Texte(q, "sReligion", codeReligion);
            Texte(q, "sLangue", codeLangue);
            Texte(q, "sImplantation", codeImplantation);
            Texte(q, "sLangue2", codeLangue2);
            Texte(q, "sLangue3", codeLangue3);
            Date(q, "dtMaj", maj);
            q.ExecSQL();
            return true;
        });
    } catch (const Exception &e) {
        ShowError(QStringLiteral("Aucune mise à jour n'a été effectuée.\r\n") + e.Message());
        // Rethrown so that the loaded study below is not changed for a move that was not saved.
        throw;
    }
    // The pupil stays in its class of the loaded year until the year is
    // loaded again.
    tEtudeEleve nouvelle = etude;
    nouvelle.SOUS_CLASSE = sousClasse;
    eleve->SetEtude(nouvelle);
}

// Replaces one grid code by another for a single class in the loaded year. The code is stored in
// three tables, so they change in one transaction: a partial change would leave rows pointing to
// different grids. A table without a matching row is no error.
void TEcole::RemplaceCodeGrille(const QString &classeCode, const QString &codeIndex, const QString &codeSpes)
{
    ExigeDroit({.Module = ModuleDroit::Etablissement});
    // The statements share the same four parameter names because one loop binds them all; a
    // statement added here has to use these names.
    const char *const statements[] = {
        "UPDATE ETUDES SET GRILLE_CODE = :sCodeSPES WHERE ANNEE_SCOLAIRE = :iAnneeScolaire "
        "AND GRILLE_CODE = :sCodeIndex AND CLASSE_CODE = :sCodeClasse",
        "UPDATE BULLETIN_CLASSE SET CODEGRILLE = :sCodeSPES WHERE ANNEESCOLAIRE = :iAnneeScolaire "
        "AND CODEGRILLE = :sCodeIndex AND CODEETUDE = :sCodeClasse",
        "UPDATE MATIERES_CLASSES SET CODEGRILLE = :sCodeSPES WHERE ANNEESCOLAIRE = :iAnneeScolaire "
        "AND CODEGRILLE = :sCodeIndex AND CODEETUDE = :sCodeClasse",
    };
    EnTransaction([&] {
        for (const char *sql : statements) {
            TQueryInternal q;
            q.SQL().Add(QLatin1String(sql));
            Texte(q, "sCodeSPES", codeSpes);
            Entier(q, "iAnneeScolaire", AnneeScolaire);
            Texte(q, "sCodeIndex", codeIndex);
            Texte(q, "sCodeClasse", classeCode);
            q.ExecSQL();
        }
        return true;
    });
}
