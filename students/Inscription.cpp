// The enrolment's writes: the wizard's record into the pupil's rows in one
// transaction, the record back from them, and the deletion of an enrolment.
#include "students/Inscription.h"

#include "core/Database.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/TBaseClasse.h"
#include "core/base/Exception.h"
#include "model/school/Class_ListeEcole.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "model/student/Class_InfosInscription.h"
#include "model/student/Class_Sorties.h"
#include "platform/Schema.h"
#include "platform/TDatabase.h"
#include "students/FusionDossiers.h"

#include <QHash>
#include <QPair>
#include <QSet>
#include <algorithm>
#include <functional>
#include <memory>

namespace {

// Brings differently punctuated national numbers to one form for comparison: "12.34.56-789.01"
// becomes "12345678901". The parameter is a copy, so the caller's text keeps its punctuation.
QString InscriptionSansSeparateurs(QString niss)
{
    niss.remove(QLatin1Char(' '));
    niss.remove(QLatin1Char('-'));
    niss.remove(QLatin1Char('.'));
    return niss;
}

// Runs `work` in one transaction of the main database (the caller's when one
// is open): any failure rolls everything back and is raised again.
void InscriptionEnTransaction(const std::function<void()> &work)
{
    TDatabase *db = DataModule1->DBItm;
    if (!db->Connected())
        db->Open();
    // Only the call that started the transaction may commit or roll it back. Inside a caller's
    // transaction, a failure is just passed on, and the caller must undo the work.
    const bool propre = !db->InTransaction();
    if (propre)
        db->StartTransaction();
    try {
        work();
        // The commit stands inside the try, so a failing commit is handled like a failing write.
        if (propre)
            db->Commit();
    } catch (...) {
        // The state is asked again because the transaction may already have ended by the time the
        // failure arrives here.
        if (propre && db->InTransaction()) {
            try {
                db->Rollback();
            } catch (const Exception &) {
                // The first failure is the one to report.
            }
        }
        // Raises the original exception with its own type, even when the rollback above failed
        // too.
        throw;
    }
}

// Returns the first column of the first row without testing for an empty result, so it is meant
// for queries such as COUNT(*), which yield a row even when nothing matches.
int InscriptionCompte(const QString &sql, const std::function<void(TQuery &)> &lie)
{
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(sql);
    // The binder runs after the SQL text is set and before the query opens; it must fill each
    // parameter named in the text.
    lie(q);
    q.Open();
    return q.Fields(0).AsInteger();
}

// Runs a statement that returns no rows. The number of rows touched is not reported, so an UPDATE
// or DELETE that matches nothing passes silently.
void InscriptionExecute(const QString &sql, const std::function<void(TQuery &)> &lie)
{
    TQueryInternal q;
    q.SQL().Add(sql);
    lie(q);
    q.ExecSQL();
}

// Another pupil holding the same national number refuses the save. The check
// only reports: the other files stay as they are, whatever they hold.
void InscriptionVerifieNiss(const QString &niss, int eleveId)
{
    const QString propre = InscriptionSansSeparateurs(niss.trimmed());
    // A pupil without a number is not checked; otherwise he would match any other file whose
    // stored number is blank.
    if (propre.isEmpty())
        return;
    TQueryInternal q;
    q.SetRequestLive(false);
    // The numbers are compared in code rather than in SQL, since the stored ones may be punctuated
    // differently. For a new pupil `eleveId` is -1, which excludes no existing pupil.
    q.SQL().Add(QStringLiteral("SELECT ELEVE_ID, NISS FROM ELEVES WHERE NISS IS NOT NULL AND ELEVE_ID <> :nEleveId"));
    q.ParamByName(QStringLiteral("nEleveId")).SetAsInteger(eleveId);
    q.Open();
    for (q.First(); !q.Eof(); q.Next())
        if (InscriptionSansSeparateurs(q.Fields(1).AsString().trimmed()).compare(propre, Qt::CaseInsensitive) == 0)
            throw Exception(
                QStringLiteral("Il existe plusieurs élèves possédant le même numéro de registre national : ") + niss +
                QStringLiteral("\r\nVeuillez contacter le support QUIO pour traiter ce cas de figure."));
}

// A missing pupil row gives an empty text instead of an error.
QString InscriptionMatriculeStocke(int eleveId)
{
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT MATRICULE FROM ELEVES WHERE ELEVE_ID = :nEleveId"));
    q.ParamByName(QStringLiteral("nEleveId")).SetAsInteger(eleveId);
    q.Open();
    return q.IsEmpty() ? QString() : q.Fields(0).AsString();
}

bool InscriptionFondamental(const QString &classeCode)
{
    // Only the first letter decides, whatever its case: "p3" counts as fundamental, "3P" and an
    // empty code do not. EnregistreInscription stores the answer in FLG_FONDAMENTAL.
    const QString c = classeCode.trimmed().toUpper();
    return c.startsWith(QLatin1Char('M')) || c.startsWith(QLatin1Char('P'));
}

void InscriptionSorties(TEcole &ecole, TEleve &eleve, const TSortiesInscription &sorties)
{
    eleve.SetTypeSortieAuto(sorties.Type);
    // The detailed list goes with type 2 only. For another type it is neither read nor changed, so
    // exits stored earlier stay in place.
    if (sorties.Type != 2)
        return;
    TLibSorties *types = ecole.GetLibSorties();
    TSortiesEleve *liste = eleve.GetSorties();
    // Walks the school's whole list of exit types, not just the chosen codes, so that an exit
    // unticked in the wizard is also withdrawn. A chosen code the school does not list has no
    // effect.
    for (int i = 0; i < types->Count(); ++i) {
        const TSortie *type = types->GetItem(i);
        if (sorties.CodesSortie.contains(type->CODE_SORTIE))
            liste->Ajoute(type->Id);
        else
            liste->Retire(type->Id);
    }
    liste->Save();
}

void InscriptionTransport(int eleveId, const TTransportInscription &t)
{
    TTransportsEleve liste(eleveId);
    TTransportEleve *ligne = liste.GetTransport();
    // No way chosen and nothing stored: no empty row for every pupil.
    if (!ligne && t.Mode == TTransportEleve::Aucun)
        return;
    // From here a row is written even for the mode Aucun: when one was already stored, it has to
    // be overwritten for the earlier choice to disappear.
    if (!ligne)
        ligne = liste.Nouveau();
    ligne->SetMode(t.Mode);
    // The grid of 2 by 5 choices belongs to the Multi mode. For the other modes the wizard's
    // values are not copied into the row.
    if (t.Mode == TTransportEleve::Multi)
        for (int s = 0; s < 2; ++s)
            for (int j = 0; j < 5; ++j)
                ligne->Jours[s][j] = t.Jours[s][j];
    ligne->REMARQUES = t.Remarques;
    liste.Add(ligne);
    liste.Save();
}

// Unlike the transport, this is written without testing whether anything was filled in.
// ChargeInscription reads the same fields back, so a field added here must be added there too:
// otherwise opening and saving a pupil would replace the stored value with the record's default.
void InscriptionSante(int eleveId, const TSanteInscription &s)
{
    TSanteEleve liste(eleveId);
    TSanteDetail *d = liste.GetDetail();
    d->MEDECIN_NOM = s.MedecinNom;
    d->MEDECIN_TEL = s.MedecinTelephone;
    d->MEDECIN_ADRESSE = s.MedecinRue;
    d->MEDECIN_CP = s.MedecinCodePostal;
    d->MEDECIN_LOCALITE = s.MedecinLocalite;
    d->TYPE_ETAT_SANTE = s.EtatSante;
    d->FLG_HOMEOPATHIE = s.Homeopathie;
    d->GROUPE_SANGUIN = s.GroupeSanguin;
    d->POIDS = s.Poids;
    d->TAILLE = s.Taille;
    d->POINTURE = s.Pointure;
    d->FLG_ALLERGIE = s.Allergie;
    d->ALLERGIE_DESCRIPTION = s.AllergieDescription;
    d->ALLERGIE_PRECAUTION = s.AllergiePrecaution;
    d->FLG_MALADIE_CHRONIQUE = s.MaladieChronique;
    d->MALADIE_CHRONIQUE_DESCRIPTION = s.MaladieChroniqueDescription;
    d->FLG_MALADIE_GRAVE = s.MaladieGrave;
    d->MALADIE_GRAVE_DESCRIPTION = s.MaladieGraveDescription;
    d->FLG_TETANOS = s.Tetanos;
    d->TETANOS_DATE_PREMIER_INJECTION = s.TetanosPremiereInjection;
    d->TETANOS_DATE_DERNIER_RAPPEL = s.TetanosDernierRappel;
    d->FLG_DALTONIEN = s.Daltonien;
    liste.Add(d);
    liste.Save();
}

// Works like InscriptionSante: the permissions are written as they stand in the record, and
// ChargeInscription must read back the same ones.
void InscriptionDroitImage(int eleveId, const TDroitImageInscription &i)
{
    TDroitImageEleve liste(eleveId);
    TDroitImageDetail *d = liste.GetDetail();
    d->FLG_PRISE_PHOTO_INDIVIDUELLE = i.PhotoIndividuelle;
    d->FLG_PRISE_PHOTO_GROUPE = i.PhotoGroupe;
    d->FLG_PUBLICATION_PHOTO_INTERNET = i.PublicationInternet;
    d->FLG_PUBLICATION_PHOTO_PAPIER = i.PublicationPapier;
    d->FLG_USAGE_PO = i.UsagePouvoirOrganisateur;
    d->FLG_PRISE_PHOTO_PRESSE = i.Presse;
    liste.Add(d);
    liste.Save();
}

// Builds the second guardian's part of an address row for SetResponsable2. The house number and
// box fields are not filled, because the wizard's street line already contains them.
tAdresseEleve InscriptionResponsable2(const TResponsableInscription &r)
{
    tAdresseEleve a;
    a.RESPONSABLE2_ADRESSE = r.Rue;
    a.RESPONSABLE2_CODE_POSTAL = r.CodePostal;
    a.RESPONSABLE2_LOCALITE = r.Localite;
    a.RESPONSABLE2_CODE_PAYS = r.CodePays;
    a.RESPONSABLE2_NOM = r.Nom;
    a.RESPONSABLE2_PRENOM = r.Prenom;
    a.RESPONSABLE2_QUALITE = r.Qualite;
    a.RESPONSABLE2_CIVILITE = r.Civilite;
    a.RESPONSABLE2_TELEPHONE1 = r.Telephone1;
    a.RESPONSABLE2_TELEPHONE2 = r.Telephone2;
    // An address whose notification box is unticked is not kept: text and flag are both cleared.
    // ChargeInscription relies on this when it ticks the box for any mail it finds.
    const QString mail = r.AvertirMail ? r.Mail.trimmed() : QString();
    a.RESPONSABLE2_MAIL = mail;
    a.FLG_RESPONSABLE2_MAIL = mail.isEmpty() ? 0 : 1;
    // The SMS number itself is not stored, only which telephone it equals. When both telephones
    // hold it, the first takes the flag and the second stays at 0; a number equal to neither sets
    // no flag.
    const QString sms = r.AvertirSms ? r.Sms.trimmed() : QString();
    a.FLG_RESPONSABLE2_SMS_TEL1 = !sms.isEmpty() && sms == r.Telephone1.trimmed() ? 1 : 0;
    a.FLG_RESPONSABLE2_SMS_TEL2 = !sms.isEmpty() && a.FLG_RESPONSABLE2_SMS_TEL1 == 0 && sms == r.Telephone2.trimmed()
                                      ? 1
                                      : 0;
    return a;
}

// Table and column names are pasted into the SQL text, since identifiers cannot be bound as
// parameters; they must therefore remain constants of the program. The column is given per table
// because DOCUMENT_ELEVE spells it ELEVEID.
struct TInscriptionReference
{
    const char *table;
    const char *colonne;
};

// The pupil's own rows, deleted with his last study row (ELEVES last).
const TInscriptionReference kInscriptionLignesPropres[] = {
    {"INFO_ELEVE", "ELEVE_ID"},        {"INFO_ELEVE_ANNEE", "ELEVE_ID"}, {"ADRESSE", "ELEVE_ID"},
    {"PHOTO_ELEVE", "ELEVE_ID"},       {"SORTIE_ELEVE", "ELEVE_ID"},     {"TRANSPORT_ELEVE", "ELEVE_ID"},
    {"SANTE_ELEVE", "ELEVE_ID"},       {"DROIT_IMAGE_ELEVE", "ELEVE_ID"}, {"INFO_APPRENTISSAGE", "ELEVE_ID"},
    {"PARENT_ELEVE", "ELEVE_ID"},      {"DOCUMENT_ELEVE", "ELEVEID"},    {"ELEVES", "ELEVE_ID"},
};

// Every other table of the schema that names the pupil (internships,
// attributions, absences, marks, fees, meals...), with its pupil column: a row
// there would point at a pupil who no longer exists, so it refuses the deletion.
QList<QPair<QString, QString>> InscriptionAutresTables()
{
    // ETUDES is left out along with the pupil's own tables: SupprimeInscription counts and deletes
    // those rows itself, so they must not count as a reason to refuse.
    QSet<QString> propres{QStringLiteral("ETUDES")};
    for (const TInscriptionReference &r : kInscriptionLignesPropres)
        propres.insert(QLatin1String(r.table));
    QList<QPair<QString, QString>> autres;
    for (const QString &t : FusionDossiers::TablesEleve()) {
        if (propres.contains(t))
            continue;
        // Each name returned by TablesEleve has to exist in the schema, because the definition is
        // used directly.
        const TableDef *def = Schema::FindTable(t);
        // The pupil column has two spellings. ELEVE_ID is looked for, and ELEVEID is assumed when
        // it is absent, so a table using a third spelling would make the count query fail.
        const bool souligne = std::any_of(def->columns.cbegin(), def->columns.cend(),
                                          [](const ColumnDef &c) { return c.name == QLatin1String("ELEVE_ID"); });
        autres.append({t, souligne ? QStringLiteral("ELEVE_ID") : QStringLiteral("ELEVEID")});
    }
    return autres;
}

} // namespace

// The reverse of EnregistreInscription: it gathers the pupil's rows into the wizard's record. The
// school argument is not used; the exit types come from the pupil's own `Ecole` pointer.
void ChargeInscription(TEcole &, TEleve &eleve, TDonneesInscription &d)
{
    // Starts from an empty record, because several blocks below are skipped when nothing is stored
    // and would otherwise leave the values of the pupil loaded before.
    d = TDonneesInscription();
    const int id = eleve.ELEVE_ID;
    const tInfoEleve info = eleve.GetInfo();
    d.Eleve.Nom = eleve.GetNomMajuscule();
    d.Eleve.Prenom = eleve.PRENOM;
    d.Eleve.Niss = info.NISS;
    // 1 becomes "M" and 2 becomes "F"; any other code leaves the choice empty.
    d.Eleve.Sexe = info.Sexe == 1 ? QStringLiteral("M") : info.Sexe == 2 ? QStringLiteral("F") : QString();
    d.Eleve.CodeNationalite = info.CODE_NATIONALITE;
    d.Eleve.Naissance = eleve.NAISSANCE_DATE;
    d.Eleve.NaissanceTexte =
        eleve.NAISSANCE_DATE.IsZero() ? QString() : eleve.NAISSANCE_DATE.ToDate().toString(QStringLiteral("dd/MM/yyyy"));
    d.Eleve.LieuNaissance = info.LIEU_NAISSANCE;
    d.Eleve.CodePaysNaissance = info.CODE_PAYS_NAIS;

    const tAdresseEleve a = eleve.GetAdresse();
    TResponsableInscription &r1 = d.Responsable1;
    r1.Civilite = a.RESPONSABLE1_CIVILITE;
    r1.Nom = a.NOM_RESP;
    r1.Prenom = a.PRENOM_RESP;
    r1.Qualite = a.QUALITE_RESP;
    r1.Telephone1 = a.TEL_DOMICILE;
    r1.Telephone2 = a.TEL_BUREAU;
    // The enrolment keeps the whole line in ADRESSE: no blank for an empty number.
    r1.Rue = LigneAdresse(a.ADRESSE, a.NUMERO, a.NUM_BOITE).trimmed();
    r1.CodePostal = a.CODE_POSTAL;
    r1.Localite = a.LOCALITE;
    r1.CodePays = a.CODE_PAYS;
    r1.Mail = eleve.LoadMailInfoEleve();
    // No flag is read for the first guardian: a stored mail or SMS number means the box was
    // ticked, since saving with an unticked box passes an empty text.
    r1.AvertirMail = !r1.Mail.trimmed().isEmpty();
    r1.Sms = a.TEL_SMS;
    r1.AvertirSms = !r1.Sms.trimmed().isEmpty();

    TResponsableInscription &r2 = d.Responsable2;
    r2.Civilite = a.RESPONSABLE2_CIVILITE;
    r2.Nom = a.RESPONSABLE2_NOM;
    r2.Prenom = a.RESPONSABLE2_PRENOM;
    r2.Qualite = a.RESPONSABLE2_QUALITE;
    r2.Telephone1 = a.RESPONSABLE2_TELEPHONE1;
    r2.Telephone2 = a.RESPONSABLE2_TELEPHONE2;
    // Number and box are folded into the street as for the first guardian, because the record has
    // no separate fields for them.
    r2.Rue = LigneAdresse(a.RESPONSABLE2_ADRESSE, a.RESPONSABLE2_NUMERO, a.RESPONSABLE2_NUM_BOITE).trimmed();
    r2.CodePostal = a.RESPONSABLE2_CODE_POSTAL;
    r2.Localite = a.RESPONSABLE2_LOCALITE;
    r2.CodePays = a.RESPONSABLE2_CODE_PAYS;
    r2.Mail = a.RESPONSABLE2_MAIL;
    r2.AvertirMail = !r2.Mail.trimmed().isEmpty();
    // Turns the stored flag back into a number, the reverse of InscriptionResponsable2; telephone
    // 1 is preferred if both flags are set.
    if (a.FLG_RESPONSABLE2_SMS_TEL1 == 1)
        r2.Sms = a.RESPONSABLE2_TELEPHONE1;
    else if (a.FLG_RESPONSABLE2_SMS_TEL2 == 1)
        r2.Sms = a.RESPONSABLE2_TELEPHONE2;
    r2.AvertirSms = !r2.Sms.trimmed().isEmpty();

    const tEtudeEleve e = eleve.GetEtude();
    d.Etudes.ClasseCode = e.CLASSE_CODE;
    d.Etudes.GrilleCode = e.GRILLE_CODE;
    d.Etudes.SousClasse = e.SOUS_CLASSE.trimmed();
    d.Etudes.CodeImplantation = e.CODE_IMPLANTATION;
    d.Etudes.Inscription = e.INSCRIPTION_DATE;
    d.Etudes.Langue1 = e.CODE_LANGUE;
    d.Etudes.Langue2 = e.CODE_LANGUE_2;
    d.Etudes.Langue3 = e.CODE_LANGUE_3;
    d.Etudes.Religion = e.CODE_RELIGION;
    d.Etudes.Fondamental = e.FlgFondamental;

    {
        // NULL is "not chosen", apart from 0 "not allowed".
        TQueryInternal q;
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral("SELECT TYPE_SORTIE_AUTO FROM INFO_ELEVE WHERE ELEVE_ID = :nEleveId"));
        q.ParamByName(QStringLiteral("nEleveId")).SetAsInteger(id);
        q.Open();
        // The query is made here so that NULL can be told from 0. The resulting -1 makes
        // EnregistreInscription skip the exits, so that "not chosen" is not saved as "not
        // allowed".
        d.Sorties.Type = q.IsEmpty() || q.Fields(0).IsNull() ? -1 : q.Fields(0).AsInteger();
    }
    // The exit types need the school, so a pupil without one gets the type but an empty list of
    // codes.
    if (d.Sorties.Type == 2 && eleve.Ecole) {
        TLibSorties *types = eleve.Ecole->GetLibSorties();
        TSortiesEleve *liste = eleve.GetSorties();
        // The pupil's list is held by type Id while the record holds CODE_SORTIE;
        // InscriptionSorties makes the opposite conversion.
        for (int i = 0; i < types->Count(); ++i)
            if (liste->Contient(types->GetItem(i)->Id))
                d.Sorties.CodesSortie << types->GetItem(i)->CODE_SORTIE;
    }

    TTransportsEleve transports(id);
    // With no transport row the pointer is null and the defaults of the fresh record stand.
    if (const TTransportEleve *t = transports.GetTransport()) {
        d.Transport.Mode = t->GetMode();
        for (int s = 0; s < 2; ++s)
            for (int j = 0; j < 5; ++j)
                d.Transport.Jours[s][j] = t->Jours[s][j];
        d.Transport.Remarques = t->REMARQUES;
    }

    TSanteEleve sante(id);
    // The count protects GetItem(0): a pupil with no health row keeps the record's defaults. The
    // image permissions below follow the same pattern.
    if (sante.Count() > 0) {
        const TSanteDetail *s = sante.GetItem(0);
        TSanteInscription &o = d.Sante;
        o.MedecinNom = s->MEDECIN_NOM;
        o.MedecinTelephone = s->MEDECIN_TEL;
        o.MedecinRue = s->MEDECIN_ADRESSE;
        o.MedecinCodePostal = s->MEDECIN_CP;
        o.MedecinLocalite = s->MEDECIN_LOCALITE;
        o.EtatSante = s->TYPE_ETAT_SANTE;
        o.Homeopathie = s->FLG_HOMEOPATHIE;
        o.GroupeSanguin = s->GROUPE_SANGUIN;
        o.Poids = s->POIDS;
        o.Taille = s->TAILLE;
        o.Pointure = s->POINTURE;
        o.Allergie = s->FLG_ALLERGIE;
        o.AllergieDescription = s->ALLERGIE_DESCRIPTION;
        o.AllergiePrecaution = s->ALLERGIE_PRECAUTION;
        o.MaladieChronique = s->FLG_MALADIE_CHRONIQUE;
        o.MaladieChroniqueDescription = s->MALADIE_CHRONIQUE_DESCRIPTION;
        o.MaladieGrave = s->FLG_MALADIE_GRAVE;
        o.MaladieGraveDescription = s->MALADIE_GRAVE_DESCRIPTION;
        o.Tetanos = s->FLG_TETANOS;
        o.TetanosPremiereInjection = s->TETANOS_DATE_PREMIER_INJECTION;
        o.TetanosDernierRappel = s->TETANOS_DATE_DERNIER_RAPPEL;
        o.Daltonien = s->FLG_DALTONIEN;
    }

    TDroitImageEleve droits(id);
    if (droits.Count() > 0) {
        const TDroitImageDetail *i = droits.GetItem(0);
        d.DroitImage.PhotoIndividuelle = i->FLG_PRISE_PHOTO_INDIVIDUELLE;
        d.DroitImage.PhotoGroupe = i->FLG_PRISE_PHOTO_GROUPE;
        d.DroitImage.PublicationInternet = i->FLG_PUBLICATION_PHOTO_INTERNET;
        d.DroitImage.PublicationPapier = i->FLG_PUBLICATION_PHOTO_PAPIER;
        d.DroitImage.UsagePouvoirOrganisateur = i->FLG_USAGE_PO;
        d.DroitImage.Presse = i->FLG_PRISE_PHOTO_PRESSE;
    }

    d.Notes = eleve.GetNotes();
    if (const auto ecole = eleve.GetEcolePrecedente())
        d.EcolePrecedenteId = ecole->Id;
}

// Writes the whole record and returns the pupil's id. Rights, year and id are checked before the
// transaction opens, so those refusals touch nothing; any later exception undoes the writes made
// so far.
int EnregistreInscription(TEcole &ecole, const TDonneesInscription &d, const TOptionsInscription &options)
{
    ExigeDroit({.AnneePassee = ecole.AnneePassee});
    // A year of 0 means the caller does not state one, and the check is skipped. Otherwise a
    // record prepared for one year cannot be written into another that has been opened since.
    if (options.Annee != 0 && options.Annee != ecole.AnneeScolaire)
        throw Exception(QStringLiteral("L'inscription de l'année %1 ne peut pas s'écrire dans l'année %2.")
                            .arg(options.Annee)
                            .arg(ecole.AnneeScolaire));
    // An addition reusing pupil 42 works on 42; an addition without a reused pupil gets -1, for a
    // new one; a change keeps the id it was given. The test below therefore concerns changes only.
    int eleveId = options.Ajout ? (options.EleveReutiliseId >= 1 ? options.EleveReutiliseId : -1) : options.EleveId;
    if (!options.Ajout && eleveId < 1)
        throw Exception(QStringLiteral("Aucun élève n'a été trouvé"));

    InscriptionEnTransaction([&] {
        // Runs before the first write. For a change or a reused pupil, the id keeps his own number
        // from being taken for a duplicate.
        InscriptionVerifieNiss(d.Eleve.Niss, eleveId);

        // A change keeps the stored matricule; an addition takes the reused one.
        const QString matricule = options.Ajout ? options.MatriculeReutilise : InscriptionMatriculeStocke(eleveId);
        const int id = ecole.SaveEleve(eleveId, d.Eleve.Nom, d.Eleve.Prenom, d.Eleve.Sexe, d.Eleve.LieuNaissance,
                                       d.Eleve.CodePaysNaissance, d.Eleve.Naissance, d.Eleve.CodeNationalite,
                                       d.Eleve.Niss, matricule);
        // Throwing inside the lambda is what triggers the rollback; a plain return would let the
        // transaction commit.
        if (id < 1)
            throw Exception(QStringLiteral("L'élève n'a pas pu être enregistré : rien n'a été modifié."));
        // The id is only known here for a new pupil. The variable is captured by reference, so the
        // function can return it after the transaction.
        eleveId = id;

        const TResponsableInscription &r1 = d.Responsable1;
        // The number argument is deliberately empty, since `Rue` holds the whole line. Filling it
        // too would show the number twice when ChargeInscription joins the parts.
        ecole.SaveAdresse(id, r1.Rue, QString(), r1.CodePostal, r1.Localite, r1.Telephone1, r1.Telephone2, r1.Nom,
                          r1.Prenom, r1.CodePays, r1.Qualite, QString(), static_cast<std::uint8_t>(r1.Civilite));

        const TEtudesInscription &e = d.Etudes;
        // An enrolment that names no site falls back to the school's own site for studies.
        const QString implantation =
            e.CodeImplantation.isEmpty() ? ecole.GetCodeImplantationEtudes() : e.CodeImplantation;
        ecole.SaveEtudeEleve(id, e.ClasseCode, e.GrilleCode, e.Inscription, e.SousClasse.trimmed(), e.Religion,
                             e.Langue1, implantation, e.Langue2, e.Langue3, QString(), false, 0);
        // Must follow SaveEtudeEleve: a new pupil has no study row before it, and the update would
        // match nothing without an error. Rows of the year that already have an exit date keep
        // their flag.
        InscriptionExecute(QStringLiteral("UPDATE ETUDES SET FLG_FONDAMENTAL = :iFondamental WHERE ELEVE_ID = "
                                          ":nEleveId AND ANNEE_SCOLAIRE = :iAnnee AND DATE_SORTIE IS NULL"),
                           [&](TQuery &q) {
                               q.ParamByName(QStringLiteral("iFondamental"))
                                   .SetAsInteger(InscriptionFondamental(e.ClasseCode) ? 1 : 0);
                               q.ParamByName(QStringLiteral("nEleveId")).SetAsInteger(id);
                               q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(ecole.AnneeScolaire);
                           });

        // The pupil's writers work on a pupil of the year, loaded or not.
        TEleve eleve(ecole.AnneeScolaire);
        // Only the id and the school are set by hand; the pupil is not loaded from the database,
        // so his other members must not be read here as if they held stored values.
        eleve.ELEVE_ID = id;
        eleve.Ecole = &ecole;
        eleve.SetResponsable2(InscriptionResponsable2(d.Responsable2));

        // An unticked box counts as no mail. The same value then drives the mail, the fallback
        // below and the flag in ADRESSE, so the three agree.
        const QString mail1 = r1.AvertirMail ? r1.Mail.trimmed() : QString();
        eleve.SetMail(mail1);
        // A negative type means no choice was made, and the stored exits are left alone.
        if (d.Sorties.Type >= 0)
            InscriptionSorties(ecole, eleve, d.Sorties);
        InscriptionTransport(id, d.Transport);
        InscriptionSante(id, d.Sante);
        InscriptionDroitImage(id, d.DroitImage);
        eleve.SetNotes(d.Notes);
        if (!mail1.isEmpty())
            eleve.SetMailIfNoSielMail(mail1);
        InscriptionExecute(
            QStringLiteral("UPDATE ADRESSE SET FLG_RESPONSABLE1_MAIL = :iActif WHERE ELEVE_ID = :nEleveId"),
            [&](TQuery &q) {
                // The flag is updated separately from SaveAdresse above, which takes no such
                // argument, and after it, so that a new pupil's address row has already been
                // saved.
                q.ParamByName(QStringLiteral("iActif")).SetAsInteger(mail1.isEmpty() ? 0 : 1);
                q.ParamByName(QStringLiteral("nEleveId")).SetAsInteger(id);
            });

        // A reused pupil who has a matricule keeps it.
        if (GlobalParams.FULLINSCRI && options.Ajout && options.MatriculeReutilise.trimmed().isEmpty())
            eleve.SetMatricule(eleve.NextMatricule());
        eleve.SetMatriculeQuio(GlobalParams.FASE);

        // No picture in the record means no change: the stored photo is kept, not deleted.
        if (!d.Eleve.PhotoCarte.isNull())
            eleve.SavePhoto(d.Eleve.PhotoCarte, options.RemplacerPhoto);
        // An id of 0 or less is a real answer here: it removes a previous school stored earlier,
        // unlike the missing photo above.
        if (d.EcolePrecedenteId > 0)
            eleve.SetEcolePrecedente(d.EcolePrecedenteId);
        else
            eleve.DeleteEcolePrecedente();
        // Passes an empty number when the box is unticked, which lets ChargeInscription find the
        // box unticked again.
        eleve.SetTelSms(r1.AvertirSms ? r1.Sms.trimmed() : QString());
    });
    return eleveId;
}

// Deletes a pupil's enrolment for one year, and the whole pupil when that was his last one.
// Everything runs in one transaction, counts included, so a refusal or a failing delete leaves all
// the rows in place.
void SupprimeInscription(int eleveId, int annee)
{
    ExigeDroit();
    auto lieEleve = [eleveId](TQuery &q) { q.ParamByName(QStringLiteral("nEleveId")).SetAsInteger(eleveId); };
    InscriptionEnTransaction([&] {
        const int deLAnnee = InscriptionCompte(
            QStringLiteral("SELECT COUNT(*) FROM ETUDES WHERE ELEVE_ID = :nEleveId AND ANNEE_SCOLAIRE = :iAnnee"),
            [&](TQuery &q) {
                lieEleve(q);
                q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
            });
        // This stop also protects the rest: for a pupil with no study row at all, both counts
        // would be 0, `derniere` would be true and his file would be deleted.
        if (deLAnnee == 0)
            throw Exception(QStringLiteral("Cet élève n'a pas d'inscription pour l'année %1-%2 : rien n'a été "
                                           "supprimé.")
                                .arg(annee)
                                .arg(annee + 1));
        const int toutes =
            InscriptionCompte(QStringLiteral("SELECT COUNT(*) FROM ETUDES WHERE ELEVE_ID = :nEleveId"), lieEleve);
        // With 2 rows in the given year and 3 in all, another year remains and only the 2 rows go.
        // With 2 and 2, nothing would remain and the pupil himself is deleted.
        const bool derniere = toutes == deLAnnee;

        if (derniere) {
            QStringList encore;
            // Goes through all the tables instead of stopping at the first hit, so that the
            // message can name each one that still holds the pupil.
            for (const auto &[table, colonne] : InscriptionAutresTables()) {
                const QString sql = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = :nEleveId").arg(table, colonne);
                if (InscriptionCompte(sql, lieEleve) > 0)
                    encore << table;
            }
            if (!encore.isEmpty()) {
                TQueryInternal q;
                q.SetRequestLive(false);
                q.SQL().Add(QStringLiteral("SELECT NOM, PRENOM FROM ELEVES WHERE ELEVE_ID = :nEleveId"));
                lieEleve(q);
                q.Open();
                // The message falls back on the id when the pupil's row cannot be found.
                const QString nom = q.IsEmpty() ? QString::number(eleveId)
                                                : QString(q.Fields(0).AsString().toUpper() + QLatin1Char(' ') +
                                                          q.Fields(1).AsString())
                                                      .trimmed();
                // The four texts are given to a single arg call, which replaces them in one pass:
                // a "%1" inside a name would not be taken for a placeholder.
                throw Exception(QStringLiteral("L'inscription de %1 ne peut pas être supprimée : %2 le concernent "
                                               "encore (%3 %4). Rien n'a été supprimé.")
                                    .arg(nom,
                                         encore.size() > 1 ? QStringLiteral("des données d'autres modules")
                                                           : QStringLiteral("des données d'un autre module"),
                                         encore.size() > 1 ? QStringLiteral("tables") : QStringLiteral("table"),
                                         encore.join(QStringLiteral(", "))));
            }
        }

        InscriptionExecute(
            QStringLiteral("DELETE FROM ETUDES WHERE ELEVE_ID = :nEleveId AND ANNEE_SCOLAIRE = :iAnnee"),
            [&](TQuery &q) {
                lieEleve(q);
                q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
            });
        // Leaves the lambda only, so the deletion of the year's rows is still committed. The
        // pupil's other rows stay, since another year needs them.
        if (!derniere)
            return;
        // The student model's own tables are always there: a missing one is
        // a fault, not a table to skip.
        for (const TInscriptionReference &r : kInscriptionLignesPropres) {
            // Follows the order of the table list, so the ELEVES row goes after the rows that name
            // it. An error on one table raises an exception and also brings back the study rows
            // deleted above.
            InscriptionExecute(QStringLiteral("DELETE FROM %1 WHERE %2 = :nEleveId")
                                   .arg(QLatin1String(r.table), QLatin1String(r.colonne)),
                               lieEleve);
        }
    });
}
