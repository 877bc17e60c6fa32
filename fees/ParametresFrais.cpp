/*
 * Reads the fee module's settings from PARAM, saves them, and supplies the fixed data behind its
 * letter templates and category checks. One table of settings drives the loading; the values it
 * yields go back in with the save, where each write is compared with what the user was shown. A
 * save first builds its whole list of writes, then runs them in one transaction, and copies them
 * into GlobalParams only when the writes have gone through. The letter previews read their
 * transfer details from that same shared record, so they follow the last successful save.
 */
#include "fees/ParametresFrais.h"

#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/MajConditionnee.h"
#include "core/ParamCodes.h"
#include "core/base/DateRoutines.h"
#include "documents/Class_DocUsers.h"
#include "fees/Class_TypeFrais.h"
#include "platform/DbError.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

const QString kProvisionSansMontant =
    QStringLiteral("N'ayant aucun montant pour la provision ce paramètre n'est pas enregistré");
const QString kCategorieEnDouble = QStringLiteral("Une autre catégorie porte le même libellé.");
const QString kCategorieUtilisee =
    QStringLiteral("Impossible de supprimer : Un frais ai associé à cette catégorie.");

namespace {

// The edit boxes whose change alone makes them written.
const char *const kPfBoitesModifiees[] = {"TYPE_BANK",  "VIR_COMPTE", "VIR_BIC",    "VIR_NOMECO",
                                          "VIR_ADRESS", "VIR_CP",     "VIR_LOCALI", "RAP_LIMDAY"};

// The tables hold their codes and defaults as plain char literals; this turns them into the
// QString keys used by the hashes and queries.
QString PfTexte(const char *s)
{
    return QString::fromUtf8(s);
}

// Whole number or 0: the loader's reading of a delay or an amount.
int PfEntierOuZero(const QString &text)
{
    // The whole trimmed text must be a number: " 30 " gives 30, while "12,5", "abc" and an empty
    // text give 0.
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

// The window's label of a setting, to name it when another workstation
// changed it.
QString PfLibelle(const QString &code)
{
    static const QHash<QString, QString> libelles{
        {QStringLiteral("TYPE_BANK"), QStringLiteral("Type de compte")},
        {QStringLiteral("VIR_COMPTE"), QStringLiteral("Compte bénificiaire")},
        {QStringLiteral("VIR_BIC"), QStringLiteral("BIC Bénificiaire")},
        {QStringLiteral("VIR_NOMECO"), QStringLiteral("Nom de l'école")},
        {QStringLiteral("VIR_ADRESS"), QStringLiteral("Adresse de l'école")},
        {QStringLiteral("VIR_CP"), QStringLiteral("Code postal")},
        {QStringLiteral("VIR_LOCALI"), QStringLiteral("Localité")},
        {QStringLiteral("RAP_LIMDAY"), QStringLiteral("Date limite paiement")},
        {QStringLiteral("FLG_PROVIS"), QStringLiteral("Travailler en mode provision")},
        {QStringLiteral("PROV_FRAIS"), QStringLiteral("Montant de la provision")},
        {QStringLiteral("FRAIS_BIBL"), QStringLiteral("Lier les frais au module du prêt des livres")},
        {QStringLiteral("LIV_CAT_VT"), QStringLiteral("Catégorie liée à la vente d'un livre")},
        {QStringLiteral("FLG_FRAIS"), QStringLiteral("Synchroniser les frais scolaire sur Lumeval")},
    };
    // A code without a label is returned as it stands, so a conflict message still names
    // something.
    return libelles.value(code, code);
}

// Picks the comparison mode in PfEcritParametre from the settings table. A code that is not in the
// table counts as an ordinary text.
bool PfEstCase(const QString &code)
{
    for (const TParametreFrais &p : ParametresFrais())
        if (code == QLatin1String(p.Code))
            return p.Case;
    return false;
}

// Writes the value conditioned on the one shown (none: the row was missing
// when read), creating the row when it is still missing. True when created.
bool PfEcritParametre(TDatabase &db, const TValeursParametresFrais &affiches, const QString &code,
                      const QString &valeur)
{
    const QString libelle = PfLibelle(code);
    // This is the state at loading time, not now: the row may have appeared or gone since, and
    // both branches below have to deal with that.
    const bool present = affiches.Presents.contains(code);
    // Label, old value and new value of the one column written. Without a row the expected old
    // value is an empty text, which is what lets the update at the end fill a row made meanwhile
    // but still empty.
    const QList<TColonneAffichee> colonne{
        {QStringLiteral("VALEUR"), libelle, present ? QVariant(affiches.Valeur(code)) : QVariant(QString()),
         valeur, PfEstCase(code) ? TComparaison::Drapeau : TComparaison::ParValeur}};
    const QList<std::pair<QString, QVariant>> cle{{QStringLiteral("CODE_PARAM"), code}};
    if (present) {
        // A row that was there at loading and is gone now is raised as the same kind of conflict
        // as a changed value, rather than being recreated behind the other workstation's back.
        if (MajConditionnee(QStringLiteral("PARAM"), cle, colonne) == TMajConditionnee::LigneAbsente)
            throw EDatabaseError(DbErrorKind::RowChanged, RowChangedMessage({libelle}));
        // False tells the caller that the row was updated, so its code goes to Ecrits but not to
        // Crees.
        return false;
    }
    // The row was missing at loading. DO NOTHING turns a row inserted by someone else in between
    // into zero affected rows instead of an error, which the test on RowsAffected then tells
    // apart.
    TQuery ajout(&db);
    ajout.SQL().Add(QStringLiteral("INSERT INTO PARAM (CODE_PARAM, VALEUR, ACTIF) VALUES (:sCode, :sValeur, "
                                   ":sActif) ON CONFLICT DO NOTHING"));
    ajout.ParamByName(QStringLiteral("sCode")).SetAsString(code);
    ajout.ParamByName(QStringLiteral("sValeur")).SetAsString(valeur);
    // A code without a default for ACTIF gets NULL in that column, not an empty text.
    const QString actif = ParamDefaultActif(code);
    if (actif.isEmpty())
        ajout.ParamByName(QStringLiteral("sActif")).Clear();
    else
        ajout.ParamByName(QStringLiteral("sActif")).SetAsString(actif);
    ajout.ExecSQL();
    if (ajout.RowsAffected() > 0)
        return true;
    // Another workstation made the row meanwhile: its value is kept unless
    // it is still empty.
    MajConditionnee(QStringLiteral("PARAM"), cle, colonne);
    return false;
}

// Mirrors one written value into GlobalParams. EnregistreParametresFrais calls it after its writes
// have succeeded, so a failed save leaves the shared settings as they were. A setting added to the
// table needs its own branch here to take effect before a restart.
void PfAppliqueEnMemoire(const QString &code, const QString &valeur)
{
    TQuioGlobalParams &g = GlobalParams;
    // Same reading of a check box as Coche: only the exact text "1" is on.
    const bool un = valeur == QLatin1String("1");
    // The field holds one byte, so the number is clamped before the cast: "300" becomes 255, where
    // a bare cast would wrap to 44, and "-1" becomes 0.
    if (code == u"TYPE_BANK")
        g.TYPE_BANK = quint8(std::clamp(PfEntierOuZero(valeur), 0, 255));
    else if (code == u"VIR_COMPTE")
        g.VIR_COMPTE = valeur;
    else if (code == u"VIR_BIC")
        g.VIR_BIC = valeur;
    else if (code == u"VIR_NOMECO")
        g.VIR_NOMECO = valeur;
    else if (code == u"VIR_ADRESS")
        g.VIR_ADRESS = valeur;
    else if (code == u"VIR_CP")
        g.VIR_CP = valeur;
    else if (code == u"VIR_LOCALI")
        g.VIR_LOCALI = valeur;
    else if (code == u"RAP_LIMDAY")
        g.RAP_LIMDAY = PfEntierOuZero(valeur);
    else if (code == u"FRAIS_BIBL")
        g.FRAIS_BIBL = un;
    else if (code == u"FLG_PROVIS")
        g.FLG_PROVIS = un;
    else if (code == u"PROV_FRAIS")
        g.PROV_FRAIS = PfEntierOuZero(valeur);
    else if (code == u"LIV_CAT_VT")
        g.LIV_CAT_VT = PfEntierOuZero(valeur);
    // FLG_FRAIS: only at the next start.
}

} // namespace

// Columns are the code, whether it is a check box, the box's length and the default. Only
// VIR_COMPTE and LIV_CAT_VT have a default of their own, "BE" and "0"; the others show an empty
// text when their row is missing. LitParametresFrais reads just the codes listed here.
const QList<TParametreFrais> &ParametresFrais()
{
    static const QList<TParametreFrais> liste{
        {"VIR_COMPTE", false, 16, "BE"},
        {"VIR_BIC", false, 8},
        {"VIR_NOMECO", false, 26},
        {"VIR_ADRESS", false, 26},
        {"VIR_CP", false, 4},
        {"VIR_LOCALI", false, 21},
        {"RAP_LIMDAY", false, 0},
        {"TYPE_BANK", false, 0},
        {"FLG_PROVIS", true},
        {"PROV_FRAIS", false, 0},
        {"FRAIS_BIBL", true},
        {"LIV_CAT_VT", false, 0, "0"},
        {"FLG_FRAIS", true},
    };
    return liste;
}

// The position in this list is the number stored in TYPE_BANK, so a new layout belongs at the end:
// inserting one earlier would give existing settings another bank.
const QStringList &TypesComptesBancaires()
{
    static const QStringList types{QStringLiteral("Belfius Pro"),
                                   QStringLiteral("Record Bank"),
                                   QStringLiteral("ING"),
                                   QStringLiteral("Belfius Classic"),
                                   QStringLiteral("BNP Paribas Fortis"),
                                   QStringLiteral("Nagelmackers"),
                                   QStringLiteral("BNP Paribas Fortis Pro")};
    return types;
}

// Runs one prepared query per setting and returns an entry in Valeurs for each code of the table,
// whether or not its row exists.
TValeursParametresFrais LitParametresFrais(TDatabase &db)
{
    TValeursParametresFrais v;
    TQuery q(&db);
    q.SQL().Add(QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = :sCode"));
    for (const TParametreFrais &p : ParametresFrais()) {
        const QString code = PfTexte(p.Code);
        // The query is reused, so the previous result is closed before the parameter changes and
        // the query opens again.
        q.Close();
        q.ParamByName(QStringLiteral("sCode")).SetAsString(code);
        q.Open();
        // The default is only shown: the code stays out of Presents, which later makes
        // PfEcritParametre insert the row instead of updating it.
        if (q.IsEmpty()) {
            v.Valeurs.insert(code, PfTexte(p.Defaut));
            continue;
        }
        v.Presents.insert(code);
        v.Valeurs.insert(code, q.Fields(0).AsString());
    }
    return v;
}

// Works in three stages: collect the code and value pairs, write them all, then apply them in
// memory. Nothing touches the database before the list is complete, and the list order is the
// order of Ecrits.
TResultatParametresFrais EnregistreParametresFrais(TDatabase &db, const TSaisieParametresFrais &saisie)
{
    ExigeDroit(kDroitFrais);
    TResultatParametresFrais r;
    QList<QPair<QString, QString>> ecritures;
    // Walking the fixed array instead of the Modifies set keeps the order of writes the same from
    // one save to the next, since a QSet has no defined order.
    for (const char *c : kPfBoitesModifiees) {
        const QString code = PfTexte(c);
        if (saisie.Modifies.contains(code))
            ecritures.append({code, saisie.Textes.value(code)});
    }
    const auto caseTexte = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    // These two check boxes are written at each save, whether changed or not, unlike the edit
    // boxes above.
    ecritures.append({QStringLiteral("FLG_FRAIS"), caseTexte(saisie.SynchroFrais)});
    ecritures.append({QStringLiteral("FRAIS_BIBL"), caseTexte(saisie.Bibliotheque)});
    const QString montant = saisie.Textes.value(QStringLiteral("PROV_FRAIS")).trimmed();
    r.MontantProvision = saisie.Textes.value(QStringLiteral("PROV_FRAIS"));
    // Off stores "0" for both the switch and the amount. On with " 50 " stores "1" and the trimmed
    // "50". On with an empty amount or "0" writes neither of them.
    if (!saisie.Provision) {
        r.MontantProvision = QStringLiteral("0");
        ecritures.append({QStringLiteral("FLG_PROVIS"), QStringLiteral("0")});
        ecritures.append({QStringLiteral("PROV_FRAIS"), QStringLiteral("0")});
    } else if (!montant.isEmpty() && montant != QLatin1String("0")) {
        ecritures.append({QStringLiteral("FLG_PROVIS"), QStringLiteral("1")});
        ecritures.append({QStringLiteral("PROV_FRAIS"), montant});
    } else {
        // A refusal is not an error: the other settings in the list are still written, and the
        // caller learns of it through this flag.
        r.ProvisionRefusee = true;
    }
    // A chosen category is kept whatever the provision does.
    if (saisie.Modifies.contains(QStringLiteral("LIV_CAT_VT")))
        ecritures.append({QStringLiteral("LIV_CAT_VT"), saisie.Textes.value(QStringLiteral("LIV_CAT_VT"))});

    // When the caller already has a transaction open, this save joins it and leaves both commit
    // and rollback to the caller.
    const bool propre = !db.InTransaction();
    if (propre)
        db.StartTransaction();
    try {
        for (const auto &[code, valeur] : std::as_const(ecritures)) {
            if (PfEcritParametre(db, saisie.Affiches, code, valeur))
                r.Crees << code;
            r.Ecrits << code;
        }
        if (propre)
            db.Commit();
    } catch (...) {
        // The exception goes on to the caller in both cases; only a transaction started here is
        // undone here.
        if (propre)
            db.Rollback();
        throw;
    }
    for (const auto &[code, valeur] : std::as_const(ecritures))
        PfAppliqueEnMemoire(code, valeur);
    return r;
}

// ---- Letter templates

const TDescriptionModelesCourrier &DescriptionModelesCourrierFrais()
{
    // The positions count: ValeursApercuCourrierFrais tests the index of this list, where 1 and 2
    // are the second and third reminders and 4 is the instalment reminder. Reordering the entries
    // means changing those tests too.
    static const TDescriptionModelesCourrier description{
        kDroitFrais,
        "Modèle de courrier",
        {{"Rappel 1er niveau", "FRAISRAP1"},
         {"Rappel 2e niveau", "FRAISRAP2"},
         {"Rappel 3e niveau", "FRAISRAP3"},
         {"Rappel Frais globaux", "FRAISRAP"},
         {"Rappel des étalements", "ETAL_RAP"},
         {"Document d'approvisionement", "FRAISAPPRO"}},
    };
    return description;
}

bool EnregistreModeleCourrierFrais(TDatabase &db, const QString &code, const TContenuModeleFrais &affiche,
                                   const QByteArray &contenu, bool adresse)
{
    return EnregistreModeleCourrier(db, DescriptionModelesCourrierFrais(), code, affiche, contenu, adresse);
}

const QList<QPair<QString, QString>> &ChampsCourrierFrais()
{
    // The bracketed names match the value names that ConstruitLettresRappel sets on a letter's
    // node, so a field renamed here must be renamed there as well.
    static const QList<QPair<QString, QString>> champs = ChampsEleveCourrier({
        {QStringLiteral("Libellé du frais"), QStringLiteral("[LibelleFrais]")},
        {QStringLiteral("Montant du frais"), QStringLiteral("[MontantFrais]")},
        {QStringLiteral("Date du jour"), QStringLiteral("[DateJour]")},
        {QStringLiteral("Date du dernier rappel"), QStringLiteral("[DateDernierRappel]")},
        {QStringLiteral("Date limite de paiement"), QStringLiteral("[DateLimitePaiement]")},
        {QStringLiteral("Montant restant à payer"), QStringLiteral("[MontantRestantAPayer]")},
        {QStringLiteral("Numero de versement"), QStringLiteral("[NoVersement]")},
        {QStringLiteral("Montant du versement"), QStringLiteral("[MontantVersement]")},
        {QStringLiteral("Date du versement"), QStringLiteral("[DateVersement]")},
    });
    return champs;
}

QString CommunicationApercuFrais()
{
    return DocUserSampleCommunication();
}

QList<QPair<QString, QString>> ValeursApercuCourrierFrais(int index, bool adresse, TDateTime today)
{
    // Fixed sample values, except for the school's account, taken from the settings in memory, and
    // the day's date.
    QList<QPair<QString, QString>> v = ValeursEleveApercuCourrier(
        adresse, QStringLiteral("3A"),
        {
            {QStringLiteral("AnneeScolaire"), QStringLiteral("2019 - 2020")},
            {QStringLiteral("Sexe"), QStringLiteral("F")},
            {QStringLiteral("CommunicationStructuree"), CommunicationApercuFrais()},
            {QStringLiteral("CompteBancaireEcole"), GlobalParams.VIR_COMPTE},
            {QStringLiteral("LibelleFrais"), QStringLiteral("Classe de mer")},
            {QStringLiteral("MontantFrais"), QStringLiteral("50 euros")},
            {QStringLiteral("MontantRestantAPayer"), QStringLiteral("50 euros")},
            {QStringLiteral("NoVersement"), QStringLiteral("1")},
            {QStringLiteral("MontantVersement"), QStringLiteral("25 euros")},
            {QStringLiteral("DateVersement"), QStringLiteral("15/10/2019")},
            {QStringLiteral("DateJour"), FormatDateShort(today)},
        });
    // Index 0, the first reminder, gets no earlier reminder date, as there was none. The payment
    // limit below is added for the third reminder alone.
    if (index == 1 || index == 2 || index == 4)
        v.append({QStringLiteral("DateDernierRappel"), QStringLiteral("01/12/2019")});
    if (index == 2)
        v.append({QStringLiteral("DateLimitePaiement"), QStringLiteral("31/01/2020")});
    return v;
}

void VariablesVirementApercuFrais(TReportVariables &variables, TDateTime today)
{
    const TQuioGlobalParams &g = GlobalParams;
    // The values are passed by position, so their order must stay that of the receiving structure.
    VariablesVirementApercu(variables,
                            {g.VIR_COMPTE, g.VIR_BIC, g.VIR_NOMECO, g.VIR_ADRESS, g.VIR_CP, g.VIR_LOCALI,
                             CommunicationApercuFrais(), QLatin1String(kMontantApercuFrais)},
                            today);
}

// ---- Categories

bool CategorieEnDouble(const TCategoriesFrais &categories, const QString &libelle,
                       const TCategorieFrais *editee)
{
    // " Cantine " and "CANTINE" give the same key. The edited category is left out by its address,
    // not by its label, so it can keep its own name; with a null `editee` each category is
    // compared.
    const QString cle = libelle.trimmed().toUpper();
    for (int i = 0; i < categories.Count(); ++i) {
        const TCategorieFrais *c = categories.GetItem(i);
        if (c != editee && c->LIBELLE.trimmed().toUpper() == cle)
            return true;
    }
    return false;
}

bool CategorieUtilisee(TDatabase &db, int categorieId)
{
    TQuery q(&db);
    // There is no condition on the year, so a fee of a past year also keeps its category from
    // being deleted.
    q.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM FRAIS WHERE CATEGORIE_ID = :iCategorie"));
    q.ParamByName(QStringLiteral("iCategorie")).SetAsInteger(categorieId);
    q.Open();
    // COUNT(*) returns one row even when no fee matches, so the field can be read without testing
    // for an empty result.
    return q.Fields(0).AsInteger() > 0;
}
