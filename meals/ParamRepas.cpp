/*
 * Loads, displays, checks and saves the meal settings kept as text rows in PARAM, and supplies the
 * meal letters with their templates, fields and preview values. A descriptor table gives each
 * setting a kind, and that kind decides how it is shown, written and copied into GlobalParams. The
 * rows read at loading travel with the page's input back to the save, which checks everything,
 * collects the writes, applies them in a transaction conditioned on those old values, and only
 * then updates the memory. The letter functions mostly hand meal-specific data to the shared
 * letter routines.
 */
#include "meals/ParamRepas.h"

#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/MajConditionnee.h"
#include "core/ParamCodes.h"
#include "core/ParamValues.h"
#include "core/base/DateRoutines.h"
#include "core/base/NumberRoutines.h"
#include "platform/DbError.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

#include <cmath>

const QString kParamRepasCodeChiffres =
    QStringLiteral("Votre code de sécurité ne doit contenir que des chiffres");
const QString kParamRepasCodeQuatre =
    QStringLiteral("Votre code de sécurité doit être au minimum de 4 chiffres");
const QString kParamRepasMontant = QStringLiteral("Le montant indiqué est incorrect.");
const QString kParamRepasEntier = QStringLiteral("Veuillez insérer un nombre entier valide.");

namespace {

using G = TGenreParamRepas;

// Has no entry in ParametresRepas, so reading, labelling and saving each treat this code
// separately.
const QString kPrCodeSynchroDebut = QStringLiteral("SYNCH_RPS");

QString PrTexte(const char *s)
{
    return QString::fromUtf8(s);
}

// Accepts only ASCII 0 to 9. An empty text passes, so callers must deal with emptiness themselves.
bool PrChiffres(const QString &text)
{
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// A number the kiosks can compare with a balance: finite.
bool PrMontant(const QString &text, double *valeur)
{
    bool ok = false;
    const double v = ParseParamFloat(text, &ok);
    // On failure the caller's variable keeps its previous value; a null pointer asks for the check
    // alone.
    if (!ok || !std::isfinite(v))
        return false;
    if (valeur)
        *valeur = v;
    return true;
}

// Digits only, nothing around them, within the readers' whole numbers.
bool PrEntier(const QString &text, int *valeur)
{
    if (text.isEmpty() || !PrChiffres(text))
        return false;
    bool ok = false;
    // The digits may still be too many for an int: "2147483647" passes, "2147483648" is refused.
    // Leading zeros are accepted, so "007" gives 7.
    const int v = text.toInt(&ok);
    if (ok && valeur)
        *valeur = v;
    return ok;
}

// The order of the save's checks, with what each refuses.
void PrVerifie(const TSaisieParamRepas &s)
{
    // A stored code is shown without its leading zeros ("0042" as 42): only
    // a code typed in is checked, as only it is written.
    const QString code = s.Textes.value(QStringLiteral("CODE_BORNE"));
    if (s.Modifies.contains(QStringLiteral("CODE_BORNE")) && !code.isEmpty()) {
        // Digits are tested before length, so "12a" gets the digits message and "123" the length
        // message. An empty code is allowed.
        if (!PrChiffres(code))
            throw EParamRepasRefuse(QStringLiteral("CODE_BORNE"), kParamRepasCodeChiffres);
        if (code.size() < 4)
            throw EParamRepasRefuse(QStringLiteral("CODE_BORNE"), kParamRepasCodeQuatre);
    }
    // Unlike the code above, amounts and whole numbers are checked even when the user did not
    // touch them, so an unreadable stored value blocks the save until it is corrected.
    for (const char *c : {"REPA_LIMIT", "REPA_LIMIF"})
        if (!PrMontant(s.Textes.value(PrTexte(c)), nullptr))
            throw EParamRepasRefuse(PrTexte(c), kParamRepasMontant);
    for (const char *c : {"NBR_RESERV", "NBR_RESER2", "MAX_EXTRA"})
        if (!PrEntier(s.Textes.value(PrTexte(c)), nullptr))
            throw EParamRepasRefuse(PrTexte(c), kParamRepasEntier);
    if (!PrMontant(s.Textes.value(QStringLiteral("REPA_ALERT")), nullptr))
        throw EParamRepasRefuse(QStringLiteral("REPA_ALERT"), kParamRepasMontant);
}

// The order of the save's writes.
const char *const kPrOrdreEcriture[] = {
    "CODE_BORNE", "REPA_LIMIT", "REPA_LIMIF", "NBR_RESERV", "NBR_RESER2", "MAX_EXTRA",  "REPA_ALERT",
    "REPA_TYP_B", "REPA_COMPT", "REPA_BIC",   "REPA_ECOLE", "REPA_ADRES", "REPA_CP",    "REPA_LOCAL",
    "REPA_HEURE", "REPA_HEURF", "SYNCH_REPA", "RESERV_H24", "SYNCH_RPS",  "FLG_RESERV", "REPA_MERCR",
    "HEUR_EXTRA", "BORNE_INTE", "BORNE_EXTE", "BORNE_FACT", "BORNE_PERS"};

// One pending write, prepared before the transaction opens. The comparison mode tells
// MajConditionnee how to compare the values; check boxes replace the default with the flag mode.
struct TPrEcriture
{
    QString code;
    QString valeur;
    TComparaison comparaison = TComparaison::ParValeur;
};

// The fixed text of a setting's value as the page holds it; false when the
// page leaves the setting as it is.
bool PrValeurEcrite(const TSaisieParamRepas &s, const TParametreRepas &p, QString *valeur)
{
    const QString code = PrTexte(p.Code);
    // The value as read at loading; only the time settings need it here, to recognise an unchanged
    // time.
    const QString lu = s.Lus.Valeurs.value(code);
    switch (p.Genre) {
    case G::Montant: {
        if (!s.Modifies.contains(code))
            return false;
        double v = 0;
        // The result is not tested because PrVerifie has already refused any text that fails; the
        // same holds for the whole numbers below.
        PrMontant(s.Textes.value(code), &v);
        *valeur = FloatToStr(v);
        return true;
    }
    case G::Entier: {
        if (!s.Modifies.contains(code))
            return false;
        int v = 0;
        // The number is written back in plain form, so a typed "007" is stored as "7".
        PrEntier(s.Textes.value(code), &v);
        *valeur = QString::number(v);
        return true;
    }
    // These go out exactly as typed, so a kiosk code entered as "0042" keeps its zeros in the
    // table.
    case G::CodeBorne:
    case G::Texte:
    case G::TypeBanque:
        if (!s.Modifies.contains(code))
            return false;
        *valeur = s.Textes.value(code);
        return true;
    case G::Heure: {
        if (!s.Heures.contains(code))
            return false;
        const TDateTime heure = s.Heures.value(code);
        bool ok = false;
        // Both times are compared after formatting, not as stored text. If the stored text cannot
        // be read, ok stays false and the picker's time is written.
        const TDateTime avant = ParseParamTime(lu.trimmed(), &ok);
        // An older form of the same time is no change.
        if (ok && FormatParamTime(avant) == FormatParamTime(heure))
            return false;
        *valeur = FormatParamTime(heure);
        return true;
    }
    // A tick has no modified mark, so its value is proposed whenever the page supplies it; the
    // conditional update sorts out the unchanged ones.
    case G::Case:
        if (!s.Cases.contains(code))
            return false;
        *valeur = s.Cases.value(code) ? QStringLiteral("1") : QStringLiteral("0");
        return true;
    case G::LimiteBorne: {
        // List entries count from 0 and stored values from 1: entry 2 is written as "3". With no
        // entry selected (-1) the row is left alone, which preserves a stored value the list
        // cannot show.
        const int i = s.Listes.value(code, -1);
        if (i < 0 || i >= LimitesBorneRepas().size())
            return false;
        *valeur = QString::number(i + 1);
        return true;
    }
    }
    return false;
}

// Copies one setting from the page into GlobalParams, whether or not its row was written. The save
// calls it after its writes and only for codes that had a row at loading. A new setting needs its
// own branch here, otherwise the running program keeps the old value.
void PrAppliqueEnMemoire(const TSaisieParamRepas &s, const TParametreRepas &p)
{
    TQuioGlobalParams &g = GlobalParams;
    const QString code = PrTexte(p.Code);
    const QString texte = s.Textes.value(code);
    double montant = 0;
    int entier = 0;
    switch (p.Genre) {
    case G::Montant:
        // The text has passed PrVerifie by now, so the initial 0 is not what gets stored when
        // parsing succeeds.
        PrMontant(texte, &montant);
        if (code == u"REPA_LIMIT")
            g.REPA_LIMIT = montant;
        else if (code == u"REPA_LIMIF")
            g.REPA_LIMIF = montant;
        else if (code == u"REPA_ALERT")
            g.REPA_ALERT = montant;
        break;
    case G::Entier:
        PrEntier(texte, &entier);
        if (code == u"NBR_RESERV")
            g.NBR_RESERV = entier;
        else if (code == u"NBR_RESER2")
            g.NBR_RESER2 = entier;
        else if (code == u"MAX_EXTRA")
            g.MAX_EXTRA = entier;
        break;
    case G::CodeBorne:
        break; // the kiosk reads it at its own start
    case G::Texte:
        if (code == u"REPA_COMPT")
            g.REPA_COMPT = texte;
        else if (code == u"REPA_BIC")
            g.REPA_BIC = texte;
        else if (code == u"REPA_ECOLE")
            g.REPA_ECOLE = texte;
        else if (code == u"REPA_ADRES")
            g.REPA_ADRES = texte;
        else if (code == u"REPA_CP")
            g.REPA_CP = texte;
        else if (code == u"REPA_LOCAL")
            g.REPA_LOCAL = texte;
        break;
    case G::TypeBanque: {
        bool ok = false;
        const int v = texte.trimmed().toInt(&ok);
        // The field is a single byte: "3" gives 3, while "300", "-1" or an unreadable text gives 0
        // instead of a wrapped number.
        g.REPA_TYP_B = quint8(ok && v >= 0 && v <= 255 ? v : 0);
        break;
    }
    case G::Heure:
        // Only the time of day is kept, by removing the whole days: 45000.5 becomes 0.5, which is
        // noon. Any time code other than REPA_HEURE lands in REPA_HEURF, so a third time setting
        // would need its own case.
        if (s.Heures.contains(code))
            (code == u"REPA_HEURE" ? g.REPA_HEURE : g.REPA_HEURF) =
                TDateTime::FromDays(s.Heures.value(code).Value() - std::floor(s.Heures.value(code).Value()));
        break;
    case G::Case: {
        if (!s.Cases.contains(code))
            break;
        const bool on = s.Cases.value(code);
        if (code == u"SYNCH_REPA")
            g.SYNCH_REPA = on;
        else if (code == u"RESERV_H24")
            g.RESERV_H24 = on;
        else if (code == u"FLG_RESERV")
            g.FLG_RESERV = on;
        else if (code == u"REPA_MERCR")
            g.REPA_MERCR = on;
        else if (code == u"HEUR_EXTRA")
            g.HEUR_EXTRA = on;
        break;
    }
    case G::LimiteBorne: {
        // Same bounds as in PrValeurEcrite, so memory and table agree: an unselected list changes
        // neither.
        const int i = s.Listes.value(code, -1);
        if (i < 0 || i >= LimitesBorneRepas().size())
            break;
        if (code == u"BORNE_EXTE")
            g.BORNE_EXTE = i + 1;
        else if (code == u"BORNE_INTE")
            g.BORNE_INTE = i + 1;
        else if (code == u"BORNE_FACT")
            g.BORNE_FACT = i + 1;
        else if (code == u"BORNE_PERS")
            g.BORNE_PERS = i + 1;
        break;
    }
    }
}

// Gives the caption used in conflict messages; a code without a descriptor falls back to the code
// itself.
QString PrLibelle(const QString &code)
{
    if (code == kPrCodeSynchroDebut)
        return QStringLiteral("Début de l'historique des soldes repas");
    const TParametreRepas *p = ParametreRepas(code);
    return p ? PrTexte(p->Libelle) : code;
}

} // namespace

// Built once and kept for the whole run, which is why ParametreRepas may hand out pointers into
// it. An entry added here is loaded and displayed, but it is saved only if its code also appears
// in kPrOrdreEcriture. The optional last number is the edit's maximum length.
const QList<TParametreRepas> &ParametresRepas()
{
    static const QList<TParametreRepas> liste{
        {"REPA_LIMIT", "edMontantDecouvert", G::Montant, "Découvert autorisé élèves du secondaire"},
        {"REPA_ALERT", "edMontantAlerte", G::Montant, "Seuil d'alerte"},
        {"REPA_HEURE", "dtpHeureCommande", G::Heure, "Heure maximum pour commander un repas au secondaire"},
        {"SYNCH_REPA", "cbSynchroRepas", G::Case, "Synchroniser les soldes repas sur Lumeval"},
        {"RESERV_H24", "cbRepasLendemain", G::Case, "Les réservations sont clôturées la veille"},
        {"REPA_LIMIF", "edDecouvertFondamental", G::Montant, "Découvert autorisé élèves du fondamental"},
        {"REPA_HEURF", "dtpHeureCommandeFondamental", G::Heure,
         "Heure maximum pour commander un repas au fondamental"},
        {"REPA_COMPT", "edCompteBank", G::Texte, "Compte bénificiaire", 16},
        {"REPA_BIC", "edBIC", G::Texte, "BIC Bénificiaire", 8},
        {"REPA_ECOLE", "edNomEcole", G::Texte, "Nom de l'école", 26},
        {"REPA_ADRES", "edAdresse", G::Texte, "Adresse de l'école", 26},
        {"REPA_CP", "edCodePostal", G::Texte, "Code postal", 4},
        {"REPA_LOCAL", "edLocalite", G::Texte, "Localité", 21},
        {"REPA_TYP_B", "edTypeCompte", G::TypeBanque, "Type de compte"},
        {"BORNE_EXTE", "cmbExterne", G::LimiteBorne, "Élèves externes"},
        {"BORNE_INTE", "cmbInterne", G::LimiteBorne, "Élèves internes"},
        {"BORNE_FACT", "cmbFacturer", G::LimiteBorne, "Élèves facturé"},
        {"BORNE_PERS", "cmbPersonnel", G::LimiteBorne, "Personnels"},
        {"CODE_BORNE", "edCodeSecurite", G::CodeBorne, "Code de sécurité de la borne restauration", 8},
        {"FLG_RESERV", "cbReservation", G::Case, "Pouvoir réserver à partir d'QUIO"},
        {"NBR_RESERV", "edMaxReservation", G::Entier, "Nombre maximum de réservation de repas par service"},
        {"NBR_RESER2", "edMaxReservationEcole", G::Entier,
         "Nombre maximum de réservation de repas pour l'école"},
        {"MAX_EXTRA", "edMaxExtra", G::Entier, "Nombre maximum de réservation d'extras par élève"},
        {"REPA_MERCR", "cbMercredi", G::Case, "Réservation autorisée pour le mercredi"},
        {"HEUR_EXTRA", "cbExtra", G::Case, "Les extras doivent respecter la limite d'heure de réservation"},
    };
    return liste;
}

// A linear search; null for an unknown code and also for SYNCH_RPS, so callers must test the
// result.
const TParametreRepas *ParametreRepas(const QString &code)
{
    for (const TParametreRepas &p : ParametresRepas())
        if (code == QLatin1String(p.Code))
            return &p;
    return nullptr;
}

// Shifts the index by one so that 0 can mean an unknown code: index 0 gives tag 1.
int TagParamRepas(const QString &code)
{
    const int i = ParamCodeIndex(code);
    return i < 0 ? 0 : i + 1;
}

QString CodeParamRepasParTag(int tag)
{
    // Tags run from 1 to ParamCodeCount inclusive; tag 1 reads ParamCodes[0], and 0 must be
    // stopped here or it would read before the table.
    if (tag < 1 || tag > ParamCodeCount)
        return QString();
    return QString(ParamCodes[tag - 1]);
}

// The position fixes the stored value, position plus one, so the second entry is "2". Reordering
// the texts would change the meaning of rows already saved.
const QStringList &LimitesBorneRepas()
{
    static const QStringList l{QStringLiteral("Un repas unique par jour"), QStringLiteral("Aucune limite"),
                               QStringLiteral("Plusieurs repas mais un seul type par jour")};
    return l;
}

// Here the position itself is the stored value, counted from 0 with no shift: the third entry is
// 2. New layouts belong at the end.
const QStringList &TypesBanqueRepas()
{
    static const QStringList l{QStringLiteral("Belfius Pro"), QStringLiteral("Record Bank"),
                               QStringLiteral("ING"), QStringLiteral("Belfius Classic"),
                               QStringLiteral("BNP Paribas Fortis")};
    return l;
}

TValeursParamRepas LitParamRepas(TDatabase &db)
{
    TValeursParamRepas v;
    QStringList codes;
    for (const TParametreRepas &p : ParametresRepas())
        codes << PrTexte(p.Code);
    // Read along with the visible settings because the save needs its old value, both to decide
    // whether a start exists and to condition the write.
    codes << kPrCodeSynchroDebut;
    TQuery q(&db);
    q.SQL().Add(QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = :sCode"));
    for (const QString &code : std::as_const(codes)) {
        // One query object serves all the codes; it is closed before the parameter changes and
        // reopened for the next row.
        q.Close();
        q.ParamByName(QStringLiteral("sCode")).SetAsString(code);
        q.Open();
        // Leaving the code out of Presents separates a missing row from a row holding an empty
        // text; the save treats the two differently.
        if (q.IsEmpty())
            continue;
        v.Presents.insert(code);
        v.Valeurs.insert(code, q.Fields(0).AsString());
    }
    return v;
}

// Turns stored text into what each kind of control displays. Nothing is written here, and
// unreadable values mostly stay visible or leave a list unselected rather than raising an error.
TAffichageParamRepas AffichageParamRepas(const TValeursParamRepas &valeurs)
{
    TAffichageParamRepas a;
    for (const TParametreRepas &p : ParametresRepas()) {
        const QString code = PrTexte(p.Code);
        // With no row there is nothing to show, so the code appears in none of the maps.
        if (!valeurs.Presents.contains(code))
            continue;
        const QString v = valeurs.Valeurs.value(code);
        bool ok = false;
        switch (p.Genre) {
        case G::Montant: {
            // A stored -5.0 shows as -5; an unreadable text as it stands.
            const double d = ParseParamFloat(v.trimmed(), &ok);
            a.Textes.insert(code, ok && std::isfinite(d) ? FloatToStr(d) : v);
            break;
        }
        case G::Entier: {
            // Surrounding spaces and leading zeros disappear: " 020 " shows as 20. A text that is
            // not a number is shown unchanged, and the save's check will then refuse it.
            const int n = v.trimmed().toInt(&ok);
            a.Textes.insert(code, ok ? QString::number(n) : v);
            break;
        }
        case G::CodeBorne: {
            // 0042 shows as 42; the kiosk compares whole numbers.
            const int n = v.trimmed().toInt(&ok);
            a.Textes.insert(code, v.isEmpty() ? QString() : (ok ? QString::number(n) : v));
            break;
        }
        case G::Texte:
            a.Textes.insert(code, v);
            break;
        case G::TypeBanque: {
            a.Textes.insert(code, v);
            const int n = v.trimmed().toInt(&ok);
            // The hidden edit keeps the raw text while the list gets a position: "2" selects entry
            // 2, a number outside the list such as "9" selects none (-1), and a text that is not a
            // number selects the first entry.
            a.Listes.insert(code, !ok ? 0 : (n >= 0 && n < TypesBanqueRepas().size() ? n : -1));
            break;
        }
        case G::Heure: {
            const TDateTime t = ParseParamTime(v.trimmed(), &ok);
            // A time that cannot be read is shown as the default TDateTime.
            a.Heures.insert(code, ok ? t : TDateTime());
            break;
        }
        case G::Case:
            // Only the exact text "1" ticks the box; unlike the numbers, the value is not trimmed
            // first.
            a.Cases.insert(code, v == QLatin1String("1"));
            break;
        case G::LimiteBorne: {
            const int n = v.trimmed().toInt(&ok);
            // Reverses the shift made when saving: "1" selects entry 0 and "3" entry 2, while "0",
            // "4" or unreadable text selects none.
            a.Listes.insert(code, ok && n >= 1 && n <= LimitesBorneRepas().size() ? n - 1 : -1);
            break;
        }
        }
    }
    return a;
}

TResultatParamRepas EnregistreParamRepas(TDatabase &db, const TSaisieParamRepas &saisie)
{
    // The right and the checks come before anything else, so a refusal leaves both the table and
    // GlobalParams untouched.
    ExigeDroit({.Module = ModuleDroit::Repas});
    PrVerifie(saisie);

    TResultatParamRepas r;
    QList<TPrEcriture> ecritures;
    for (const char *c : kPrOrdreEcriture) {
        const QString code = PrTexte(c);
        TPrEcriture e{code, QString()};
        if (code == kPrCodeSynchroDebut) {
            // A start another workstation wrote since this one started is kept.
            bool dejaPose = false;
            // Uses the row as read when the page was loaded; dejaPose becomes true only if it
            // holds a readable date.
            ParseParamDateTime(saisie.Lus.Valeurs.value(code).trimmed(), &dejaPose);
            // The start is set once only: the platform box must be ticked, no start may be known
            // in memory or in the row read, and the year must be positive. With ANNEE 2016 the
            // value is 1 September 2016 at 00:00:01.
            if (!saisie.Cases.value(QStringLiteral("SYNCH_REPA")) || !GlobalParams.SYNCH_RPS.IsZero() ||
                GlobalParams.ANNEE <= 0 || dejaPose)
                continue;
            e.valeur = FormatParamDateTime(TDateTime::EncodeDateTime(GlobalParams.ANNEE, 9, 1, 0, 0, 1));
        } else {
            const TParametreRepas *p = ParametreRepas(code);
            if (!p || !PrValeurEcrite(saisie, *p, &e.valeur))
                continue;
            if (p->Genre == G::Case)
                e.comparaison = TComparaison::Drapeau;
        }
        // Tested after the value is worked out, so Absents lists only settings the page wanted to
        // write. Such a code gets no update and no new row.
        if (!saisie.Lus.Presents.contains(code)) {
            r.Absents << code;
            continue;
        }
        ecritures << e;
    }

    // If the caller already has a transaction open, the writes join it, and committing or rolling
    // back is left to the caller.
    const bool propre = !db.InTransaction();
    if (propre)
        db.StartTransaction();
    try {
        for (const TPrEcriture &e : std::as_const(ecritures)) {
            const QString libelle = PrLibelle(e.code);
            // The update is tied to the value read at loading, which lets a change made elsewhere
            // in the meantime be detected instead of overwritten. The caption goes along for the
            // conflict message.
            const TMajConditionnee etat =
                MajConditionnee(QStringLiteral("PARAM"), {{QStringLiteral("CODE_PARAM"), e.code}},
                                {{QStringLiteral("VALEUR"), libelle, saisie.Lus.Valeurs.value(e.code),
                                  e.valeur, e.comparaison}});
            // Removed since it was read: another workstation's doing.
            if (etat == TMajConditionnee::LigneAbsente)
                throw EDatabaseError(DbErrorKind::RowChanged, RowChangedMessage({libelle}));
            // Other outcomes add nothing to Ecrits, so the caller can rely on that list to know
            // which rows really changed.
            if (etat == TMajConditionnee::Ecrite) {
                r.Ecrits << e.code;
                if (e.code == kPrCodeSynchroDebut)
                    r.DebutHistoire = e.valeur;
            }
        }
        if (propre)
            db.Commit();
    } catch (...) {
        if (propre)
            db.Rollback();
        // Rethrown in both cases, so the in-memory update below is skipped after any failure.
        throw;
    }

    // Goes through every setting that had a row, not just those written, so GlobalParams ends up
    // matching the page.
    for (const TParametreRepas &p : ParametresRepas())
        if (saisie.Lus.Presents.contains(PrTexte(p.Code)))
            PrAppliqueEnMemoire(saisie, p);
    // Read again from the table rather than taken from r, so a start written by this save or by
    // another workstation is picked up alike. A missing or unreadable row leaves it at zero.
    if (GlobalParams.SYNCH_RPS.IsZero()) {
        TQuery q(&db);
        q.SQL().Add(QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = :sCode"));
        q.ParamByName(QStringLiteral("sCode")).SetAsString(kPrCodeSynchroDebut);
        q.Open();
        if (!q.IsEmpty()) {
            bool ok = false;
            const TDateTime debut = ParseParamDateTime(q.Fields(0).AsString().trimmed(), &ok);
            GlobalParams.SYNCH_RPS = ok ? debut : TDateTime();
        }
    }
    return r;
}

// ---- Letter templates

const TDescriptionModelesCourrier &DescriptionLettresRepas()
{
    // The order of the templates matters: ModelesLettreRepas hides the last one by keeping the
    // first three.
    static const TDescriptionModelesCourrier description{
        {.Module = ModuleDroit::Repas},
        "Lettre type",
        {{"Approvisionnement des repas", "APP_REPAS"},
         {"Lettre de rappel", "RAP_REPAS"},
         {"Approvisionnement des repas du personnel", "REPA_PERSO"},
         {"Approvisionnement des repas au fondamental", "APP_REPAS2"}},
    };
    return description;
}

QList<TModeleLettreRepas> ModelesLettreRepas(bool fondamental)
{
    const QList<TModeleLettreRepas> &tous = DescriptionLettresRepas().Modeles;
    // The count is fixed, so a template inserted before the fundamental one would push another out
    // of the shorter list.
    return fondamental ? tous : tous.first(3);
}

QList<QPair<QString, QString>> ChampsLettreRepas(const QString &code)
{
    // The shared pupil fields are combined once with the four meal fields; every template except
    // the staff one gets this full list.
    static const QList<QPair<QString, QString>> champs = ChampsEleveCourrier({
        {QStringLiteral("Date du jour"), QStringLiteral("[DateJour]")},
        {QStringLiteral("Découvert autorisé"), QStringLiteral("[DecouvertAutorise]")},
        {QStringLiteral("Seuil d'alerte"), QStringLiteral("[SeuilAlerte]")},
        {QStringLiteral("Solde repas"), QStringLiteral("[SoldeRepas]")},
    });
    if (code != QLatin1String("REPA_PERSO"))
        return champs;
    // Staff have no guardian, school year or class.
    QList<QPair<QString, QString>> personnel;
    // Fields are recognised by their bracketed name, not by their label, so a label can be
    // reworded without affecting the filter.
    for (const auto &c : champs)
        if (c.second != u"[NomResponsable]" && c.second != u"[PrenomResponsable]" &&
            c.second != u"[AnneeScolaire]" && c.second != u"[Classe]")
            personnel << c;
    return personnel;
}

bool EnregistreLettreRepas(TDatabase &db, const QString &code, const TContenuLettreRepas &affiche,
                           const QByteArray &contenu, bool adresse)
{
    return EnregistreModeleCourrier(db, DescriptionLettresRepas(), code, affiche, contenu, adresse);
}

QString MonsieurOuMadameRepas(const QString &sexe, const QString &isMajeur)
{
    // The minor test comes first and overrides the sex. Any value other than "0", even an empty
    // one, counts as an adult, and any sex other than "F" gives "Monsieur".
    if (isMajeur == QLatin1String("0"))
        return QStringLiteral("Monsieur ou Madame");
    return sexe == QLatin1String("F") ? QStringLiteral("Mademoiselle") : QStringLiteral("Monsieur");
}

// Mixes a fixed sample with live settings: the account, the overdraft and the alert threshold come
// from GlobalParams, so the preview reflects the last saved page, while names, amounts and the
// balance are examples.
QList<QPair<QString, QString>> ValeursApercuLettreRepas(bool adresse, TDateTime today)
{
    const TQuioGlobalParams &g = GlobalParams;
    // With "F" and "1" the matching salutation is "Mademoiselle".
    const QString sexe = QStringLiteral("F");
    const QString majeur = QStringLiteral("1");
    return ValeursEleveApercuCourrier(
        adresse, QStringLiteral("2B"),
        {
            {QStringLiteral("Sexe"), sexe},
            {QStringLiteral("IsMajeur"), majeur},
            {QStringLiteral("AnneeScolaire"), QStringLiteral("2016-2017")},
            {QStringLiteral("LibelleFrais"), QStringLiteral("Repas")},
            {QStringLiteral("MontantFrais"), QStringLiteral("50 €")},
            {QStringLiteral("MontantRestantAPayer"), QStringLiteral("50 €")},
            {QStringLiteral("NoVersement"), QStringLiteral("1")},
            {QStringLiteral("MontantVersement"), QStringLiteral("25 €")},
            {QStringLiteral("DateVersement"), QStringLiteral("15/10/2016")},
            {QStringLiteral("CommunicationStructuree"), QLatin1String(kCommunicationApercuRepas)},
            {QStringLiteral("CompteBancaireEcole"), g.REPA_COMPT},
            {QStringLiteral("DecouvertAutorise"), FloatToStr(g.REPA_LIMIT) + QStringLiteral(" €")},
            {QStringLiteral("SeuilAlerte"), FloatToStr(g.REPA_ALERT) + QStringLiteral(" €")},
            {QStringLiteral("SoldeRepas"), QStringLiteral("-10 €")},
            {QStringLiteral("DateJour"), FormatDateShort(today)},
        });
}

void VariablesVirementApercuRepas(TReportVariables &variables, TDateTime today)
{
    const TQuioGlobalParams &g = GlobalParams;
    // The values are passed by position, account first and communication after the town, so their
    // order must follow what VariablesVirementApercu expects. The communication is the same sample
    // as in the letter preview.
    VariablesVirementApercu(variables,
                            {g.REPA_COMPT, g.REPA_BIC, g.REPA_ECOLE, g.REPA_ADRES, g.REPA_CP, g.REPA_LOCAL,
                             QLatin1String(kCommunicationApercuRepas), QString()},
                            today);
}
