/*
 * Carries out the work behind the absence grids: it interprets keys and navigation steps, records,
 * erases or justifies marks, and builds the texts, colours and HTML fragments that display them.
 * RecordAbsence handles one pupil and SaisieClasse a class. Both check the school year, the edit
 * right and the locked date, ask for details through the callbacks in TContexteSaisie, then hand
 * the mark to the pupil's TAbsences register. The display functions go the other way, from the
 * register's days and periods to cells, history, day detail and recap. Variante holds the fixed
 * values by which the two grids differ.
 */
#include "absences/GrilleAbsences.h"

#include "absences/Class_AbsencesGlobale.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/TBaseClasse.h"
#include "core/base/Clock.h"
#include "core/base/Collation.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/NumberRoutines.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTime>
#include <algorithm>
#include <cmath>

namespace {

const QString kHorsAnnee =
    QStringLiteral("La date sélectionnée se situe en dehors de l'année scolaire actuelle.");
const QString kAnneePassee = QStringLiteral("Impossible de mettre une absence dans une année antérieure");

// Monday comes first, so the index is IsoDayOfWeek minus 1. The strings are narrow UTF-8, which is
// why readers pass them through QString::fromUtf8.
const char *const kJoursGrille[] = {"lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi", "dimanche"};
const char *const kMoisCourtsGrille[] = {"janv.", "févr.", "mars",  "avr.", "mai",  "juin",
                                         "juil.", "août",  "sept.", "oct.", "nov.", "déc."};
const char *const kMoisGrille[] = {"janvier", "février", "mars",      "avril",   "mai",      "juin",
                                   "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};
// Capitalised because these names stand alone as month headings in HistoriqueAbsences; the
// lower-case table is for names inside a date.
const char *const kMoisHistorique[] = {"Janvier", "Février", "Mars",      "Avril",   "Mai",      "Juin",
                                       "Juillet", "Août",    "Septembre", "Octobre", "Novembre", "Décembre"};

QString JourNom(TDateTime d)
{
    return QString::fromUtf8(kJoursGrille[IsoDayOfWeek(d) - 1]);
}

QString Couleur(const QString &rgb, const QString &texte)
{
    // The colour comes without its '#'. The text goes in as HTML, so callers escape stored or
    // typed text first with Echappe. Passing both strings to one arg call fills both places in a
    // single pass, so a "%1" inside the text is not replaced.
    return QStringLiteral("<font color=\"#%1\">%2</font>").arg(rgb, texte);
}
QString Gras(const QString &texte)
{
    return QStringLiteral("<b>%1</b>").arg(texte);
}
QString Souligne(const QString &texte)
{
    return QStringLiteral("<u>%1</u>").arg(texte);
}
QString Fond(const QString &rgb, const QString &texte)
{
    return QStringLiteral("<span style=\"background-color:#%1\">%2</span>").arg(rgb, texte);
}
// A label and its value at a fixed distance from the line's start.
QString Indente(const QString &gauche, int largeur, const QString &droite)
{
    // The width is filled first, then both texts in one arg call. With a separate call for each
    // text, a percent sequence in the left text could be taken for the place of the right one.
    return QStringLiteral(
               "<table cellspacing=\"0\" cellpadding=\"0\"><tr><td width=\"%1\">%2</td><td>%3</td></tr>"
               "</table>")
        .arg(largeur)
        .arg(gauche, droite);
}
QString Echappe(const QString &texte)
{
    return texte.toHtmlEscaped();
}

QString NumeroSuffixe(const TJustificatifAbsence &j)
{
    // A justification can have lost its model, and "?" then stands for the label. Number 0 means
    // unnumbered here and adds no suffix, while number 12 gives the label followed by " n° 12".
    const QString libelle = j.Modele ? j.Modele->Libelle : QStringLiteral("?");
    return j.Numero != 0 ? libelle + QStringLiteral(" n° ") + QString::number(j.Numero) : libelle;
}

// A numbered model draws its number from the counter the school chose; a
// school that chose none cannot number it, and is told where to choose.
bool CompteurJustificatifsChoisi()
{
    int mode = 0;
    // An empty or non-numeric parameter fails the conversion and counts as no choice, as does a
    // number outside 1 to 3.
    return TryStrToInt(GetParamValeur(NumeroParam(QLatin1String("CPT_ABSENC"))).trimmed(), mode) && mode >= 1 &&
           mode <= 3;
}

QString RefusSansCompteur(const TModeleJustificatif &modele)
{
    return QStringLiteral("Le justificatif « %1 » est numéroté, mais l'école n'a pas choisi son compteur de "
                          "justificatifs (« Compteur des absences » dans « Paramètres de l'école... » : 1 par "
                          "utilisateur, 2 pour toute l'école, 3 par élève).\r\nRien n'a été enregistré.")
        .arg(modele.Libelle);
}

// Whether the recording touches one period of school: the register skips
// weekends, holidays and a free Wednesday afternoon without a word.
bool CouvreUnCours(const TAbsences &absences, int mode, int periode, TDateTime du, TDateTime au)
{
    // Dates are cut to whole day numbers so that the loop steps by integers, with both ends
    // included. If the end comes before the start the loop does not run and the answer is false.
    const int fin = static_cast<int>(std::floor(DateOnly(au).Value()));
    for (int n = static_cast<int>(std::floor(DateOnly(du).Value())); n <= fin; ++n) {
        const TDateTime d(static_cast<double>(n));
        if (IsWeekend(d))
            continue;
        if (mode != kSelJour && !absences.IsNoSchoolDay(mode, periode, d))
            return true;
        // A whole day counts as soon as one of its halves has school, so a Wednesday with a free
        // afternoon still qualifies through its morning.
        if (mode == kSelJour &&
            (!absences.IsNoSchoolDay(kSelMatin, 0, d) || !absences.IsNoSchoolDay(kSelApresMidi, 0, d)))
            return true;
    }
    return false;
}

const QString kAucunCours = QStringLiteral(
    "La période choisie ne compte aucun cours (week-end, congé ou mercredi après-midi) : rien n'a été enregistré.");

bool HorsAnnee(const TEcole &ecole, TDateTime du, TDateTime au)
{
    // The first and last day of the school year are themselves accepted, since both comparisons
    // are strict.
    return du < ecole.GetDateDebutAnnee() || au > ecole.GetDateFinAnnee();
}

bool RefuseAnneePassee(const TContexteSaisie &ctx)
{
    // True means refused, with the warning already shown, so callers just return. A null school is
    // not refused here: callers test for it beforehand.
    if (ctx.ecole && ctx.ecole->AnneePassee) {
        ShowWarning(kAnneePassee);
        return true;
    }
    return false;
}

// The edit right of CheckDroitModification, without its message: the
// class-wide input names the refused pupils once.
bool DroitEleveSilencieux(const TEcole *ecole, const TEleve *eleve, const QString &userCode)
{
    const bool lectureSeule = ecole ? ecole->LectureSeule : !CurrentUser.DroitModification;
    const bool restriction = ecole ? ecole->RestrictionEducateurs : GlobalParams.RESTR_EDUC;
    // A read-only right refuses outright. With the restriction on, an educator must be assigned to
    // the pupil, while a user who is not an educator passes.
    return !lectureSeule && (!restriction || IsEducateurEleve(eleve, userCode) || !GlobalVar.EstEducateur);
}

QString NomEleveGrille(const TEleve *e)
{
    return e->GetNomMajuscule() + QLatin1Char(' ') + e->PRENOM;
}

void MessageRefuses(const std::vector<TEleve *> &refuses)
{
    if (refuses.empty())
        return;
    QStringList noms;
    for (const TEleve *e : refuses)
        noms << NomEleveGrille(e);
    ShowWarning(QStringLiteral("Rien n'a été enregistré pour ces élèves :\r\n") +
                noms.join(QStringLiteral("\r\n")));
}

// The justification the class shares, after the dialog; false when the
// dialog is cancelled.
bool PrepareClasse(const TContexteSaisie &ctx, TEleve *premier, int code, TDateTime jour, bool dialogueDates,
                   int &type, TJustificatifAbsence *&justificatif, TModeleJustificatif *&modele)
{
    // The type comes from the tool first. It is replaced further down by the answer of the dialog
    // when the model lets the user choose between absence and late arrival.
    type = ctx.outil.Type();
    justificatif = nullptr;
    modele = ctx.outil.genre == TOutilSaisie::Modele ? ctx.outil.modele : nullptr;
    // A plain absent or late tool needs no justification: the class is recorded with a null one
    // and no dialog opens.
    if (!modele)
        return true;
    // Only the confirmation, the absence or late choice and the remarks are read back from the
    // answer. The dates sent here do not alter the recorded day, because SaisieClasse passes its
    // own day to AddAbsence.
    TDemandeJustificatif d;
    d.dates = dialogueDates;
    d.liste = false;
    d.codeDemiJour = code;
    d.retardParDefaut = modele->DefautRetard;
    d.du = jour;
    d.au = jour + 1;
    d.remarques = true;
    d.type = modele->Type != 2;
    d.passe = modele->PasDetail;
    // A model without detail answers for itself. Otherwise the dialog callback is asked, and
    // without a callback a default-constructed answer is used.
    const TReponseJustificatif r = d.passe        ? ReponseParDefaut(d)
                                   : ctx.dialogue ? ctx.dialogue(d)
                                                  : TReponseJustificatif{};
    if (!r.ok)
        return false;
    // For a model of type 2 the question was not asked, so the type stays kPresent as given by
    // TOutilSaisie::Type.
    if (modele->Type != 2)
        type = r.absence ? kAbsent : kRetard;
    // One justification for the whole class: the first register keeps it,
    // the others share the stored row.
    justificatif = premier->GetAbsences()->NewJustificatif(modele, 0, r.remarques, ctx.userCode);
    return true;
}

// Once for the class: past year, year bounds and lock of the date.
bool ControleClasse(const TContexteSaisie &ctx, TDateTime jour)
{
    if (RefuseAnneePassee(ctx))
        return false;
    if (HorsAnnee(*ctx.ecole, jour, jour)) {
        ShowWarning(kHorsAnnee);
        return false;
    }
    // IsLockedDate shows its own warning, so the caller needs no further message.
    return !IsLockedDate(jour);
}

} // namespace

const TVarianteGrille &Variante(TGrilleAbsences grille)
{
    // The initialisers are positional: a field added to or moved in TVarianteGrille must be
    // changed in both lines too. Being static, the objects outlive each call, so the returned
    // reference can be kept.
    static const TVarianteGrille nouvelle{QStringLiteral("A"), true, true, true, false, 2, false};
    static const TVarianteGrille ancienne{QStringLiteral("O"), false, false, false, true, 1, true};
    return grille == TGrilleAbsences::Nouvelle ? nouvelle : ancienne;
}

int TOutilSaisie::Type() const
{
    switch (genre) {
    case Absent:
        return kAbsent;
    case Retard:
        return kRetard;
    case Modele:
        // For a model that is not of type 2, kAbsent is provisional: RecordAbsence and
        // PrepareClasse overwrite it with the user's choice of absence or late arrival when they
        // create a justification.
        return modele && modele->Type == 2 ? kPresent : kAbsent;
    default:
        return kPresent;
    }
}

std::vector<TModeleJustificatif *> ModelesBarreOutils(const TModeleJustificatifs &modeles,
                                                      TGrilleAbsences grille)
{
    // Each grid offers just the models of its own school level. The two "present" models and the
    // obsolete ones are left out in both, and the order of the source list is kept.
    const bool fondamental = Variante(grille).modelesFondamental;
    std::vector<TModeleJustificatif *> liste;
    for (int i = 0; i < modeles.Count(); ++i) {
        TModeleJustificatif *m = modeles.GetItem(i);
        if (m->Id == kModelePresent || m->Id == kModelePresentRepas || m->Obsolete ||
            m->Fondamental != fondamental)
            continue;
        liste.push_back(m);
    }
    return liste;
}

TActionTouche ActionTouche(int codeTouche)
{
    // The values tested are Windows virtual-key codes, not characters. Bits above the low sixteen
    // are dropped so that extra flags do not defeat the comparisons.
    const int k = codeTouche & 0xFFFF;
    TActionTouche a;
    int chiffre = -1;
    // The digit row and the numeric keypad give the same digit: 0x35 and 0x65 both yield 5. The -1
    // default must stay distinct from 0, because digit 0 has a meaning of its own.
    if (k >= 0x30 && k <= 0x39)
        chiffre = k - 0x30;
    else if (k >= 0x60 && k <= 0x69)
        chiffre = k - 0x60;
    // Digit 0 selects the whole day and digits 1 to 9 the period of that number. A period beyond
    // the school's total is not filtered here; RecordAbsence ignores it.
    if (chiffre == 0)
        a.genre = TActionTouche::Journee;
    else if (chiffre > 0) {
        a.genre = TActionTouche::Periode;
        a.periode = chiffre;
    } else if (k == 0x6A)
        a.genre = TActionTouche::ApresMidi;
    else if (k == 0x6F)
        a.genre = TActionTouche::Matin;
    else if (k == 0x6B)
        a.genre = TActionTouche::Plus;
    else if (k == 0x6D)
        a.genre = TActionTouche::Moins;
    else if (k == 0x2E)
        a.genre = TActionTouche::Effacer;
    else
        a.caractere = QChar(k).toUpper();
    return a;
}

std::array<TDateTime, 5> DatesSemaine(TDateTime date)
{
    // Walks back to the Monday on or before the date, so a Wednesday goes back two days and a
    // Sunday six. The result is Monday to Friday of that week.
    TDateTime lundi = DateOnly(date);
    while (IsoDayOfWeek(lundi) != 1)
        lundi = lundi - 1;
    return {lundi, lundi + 1, lundi + 2, lundi + 3, lundi + 4};
}

TDateTime DateNavigation(TDateTime date, int pas)
{
    TDateTime d = DateOnly(date) + pas;
    // Skips the weekend in the direction of travel. From a Monday, -1 lands on Sunday and becomes
    // Friday; from a Friday, +1 lands on Saturday and becomes Monday. A step of whole weeks from a
    // weekday needs no correction.
    if (pas < 0 && IsoDayOfWeek(d) == 7)
        d = d - 2;
    else if (pas > 0 && IsoDayOfWeek(d) == 6)
        d = d + 2;
    return d;
}

QString EnteteJourSemaine(TDateTime date)
{
    return JourNom(date) + QLatin1Char(' ') + QString::number(date.Day()) + QLatin1Char(' ') +
           QString::fromUtf8(kMoisCourtsGrille[date.Month() - 1]);
}

QString DateLongueJour(TDateTime date)
{
    return JourNom(date) + QLatin1Char(' ') + QString::number(date.Day()) + QLatin1Char(' ') +
           QString::fromUtf8(kMoisGrille[date.Month() - 1]) + QLatin1Char(' ') + QString::number(date.Year());
}

QString DateAncre(TDateTime date)
{
    // HistoriqueAbsences puts this text in its links and DateDepuisAncre reads it back, so both
    // must keep the same format.
    return date.ToDate().toString(QStringLiteral("dd/MM/yyyy"));
}

TDateTime DateDepuisAncre(const QString &ancre)
{
    return TDateTime::FromDate(QDate::fromString(ancre.trimmed(), QStringLiteral("dd/MM/yyyy")));
}

QString LibellePeriode(int periode)
{
    // Uses the French feminine ordinal: 1 gives "1re" and 4 gives "4e".
    return periode == 1 ? QStringLiteral("1re") : QString::number(periode) + QLatin1Char('e');
}

QString RefusDateVerrouillee(TDateTime date, TDateTime dateServeur, int modifJour)
{
    if (modifJour <= 0)
        return {};
    // With a server date on the 20th and a limit of 5 days, the boundary is the 15th: the 15th can
    // still be changed, the 14th is refused. Zero or a negative number of days means no lock, and
    // an empty string means accepted.
    const TDateTime limite = DateOnly(dateServeur) - modifJour;
    if (limite > DateOnly(date))
        return QStringLiteral("Les absences ne peuvent être modifiées qu'à partir du ") +
               FormatDateLong(limite);
    return {};
}

bool IsLockedDate(TDateTime date)
{
    // Tested first so that the server is not asked for its date when no lock is set.
    if (GlobalParams.MODIF_JOUR <= 0)
        return false;
    // The reference is the server's date, so changing the workstation's clock does not move the
    // limit.
    const QString refus = RefusDateVerrouillee(date, DataModule1->GetServerDate(), GlobalParams.MODIF_JOUR);
    if (refus.isEmpty())
        return false;
    // A true result implies that the user has already been told why.
    ShowWarning(refus);
    return true;
}

TReponseJustificatif ReponseParDefaut(const TDemandeJustificatif &demande)
{
    // Stands in for the dialog when the model asks for no detail: it accepts at once and returns
    // the requested dates and half-day unchanged.
    TReponseJustificatif r;
    r.ok = true;
    r.codeDemiJour = demande.codeDemiJour;
    r.du = demande.du;
    r.au = demande.au;
    r.absence = !demande.retardParDefaut;
    return r;
}

bool ValideChoixPeriode(const TDemandeJustificatif &demande, int choix, TDateTime date1, TDateTime date2,
                        TReponseJustificatif &reponse)
{
    // Choice 1 keeps the requested half-day on the first date, 2 takes that whole day, and 3 takes
    // whole days from date1 to date2. When the function returns false, the answer has not been
    // touched, so the dialog can stay open and ask again. The ok flag is not set here.
    switch (choix) {
    case 1:
        reponse.du = reponse.au = demande.du;
        reponse.codeDemiJour = demande.codeDemiJour;
        return true;
    case 2:
        reponse.du = reponse.au = demande.du;
        reponse.codeDemiJour = kSelJour;
        return true;
    case 3:
        // Recorded day by day from the first date: an end before it would
        // record nothing.
        if (DateOnly(date2) < DateOnly(date1)) {
            ShowInfo(QStringLiteral("La fin de la période précède son début : veuillez corriger les dates."));
            return false;
        }
        reponse.du = date1;
        reponse.au = date2;
        reponse.codeDemiJour = kSelJour;
        return true;
    default:
        // Without its date panel the dialog cannot offer a choice: the
        // half-day it was opened for is the answer.
        if (demande.codeDemiJour != 0 && demande.dates) {
            ShowInfo(QStringLiteral("Veuillez sélectionner un choix de période."));
            return false;
        }
        reponse.du = demande.du;
        reponse.au = demande.au;
        reponse.codeDemiJour = demande.codeDemiJour;
        return true;
    }
}

std::vector<TJustificatifAbsence *> JustificatifsOfferts(const std::vector<TJustificatifAbsence *> &existants,
                                                         TGrilleAbsences grille)
{
    std::vector<TJustificatifAbsence *> liste;
    // A positive number is offered in both grids. A justification numbered 0 appears only where
    // the variant allows it.
    for (TJustificatifAbsence *j : existants)
        if (j->Numero > 0 || Variante(grille).numeroZeroOffert)
            liste.push_back(j);
    return liste;
}

QString LibelleJustificatif(const TJustificatifAbsence &j)
{
    // Shows the number even when it is 0, unlike NumeroSuffixe, so entries in a list of choices
    // keep the same form.
    return (j.Modele ? j.Modele->Libelle : QStringLiteral("?")) + QStringLiteral(" (n° ") +
           QString::number(j.Numero) + QLatin1Char(')');
}

// Beware that dateTo comes before dateFrom: both have the same type, so swapped arguments still
// compile. The sequence is checks, dialog, checks again on the answer, justification, then the
// write. Rien means there was nothing to record, Refuse that a rule stopped it, Annule that the
// user backed out, and Erreur that the counter or the register failed.
TResultatSaisie RecordAbsence(const TContexteSaisie &ctx, TEleve *eleve, int mode, int periode,
                              TDateTime dateTo, TDateTime dateFrom, TDateTime jour)
{
    // Must come first, because the school is dereferenced by the year check just below.
    if (!ctx.ecole || !eleve)
        return TResultatSaisie::Rien;
    if (RefuseAnneePassee(ctx))
        return TResultatSaisie::Refuse;
    if (HorsAnnee(*ctx.ecole, dateFrom, dateTo)) {
        ShowWarning(kHorsAnnee);
        return TResultatSaisie::Refuse;
    }
    // A digit key can name a period the school does not have; it is dropped without a message.
    if (periode > GlobalParams.TOTPERIODE)
        return TResultatSaisie::Rien;
    if (!CheckDroitModification(ctx.ecole, eleve, ctx.userCode) || IsLockedDate(jour))
        return TResultatSaisie::Refuse;
    if (!ctx.outil.Enregistre())
        return TResultatSaisie::Rien;

    // Decided once from the caller's dates. A single day is not a range, and the dates in the
    // answer replace the caller's only when this is true.
    const bool plage = dateFrom < dateTo;
    TModeleJustificatif *modele = ctx.outil.genre == TOutilSaisie::Modele ? ctx.outil.modele : nullptr;
    int type = ctx.outil.Type();
    TAbsences *absences = eleve->GetAbsences();
    TReponseJustificatif reponse;
    // A plain mark on a single day skips this whole block: it needs no dialog, and its date was
    // already checked above.
    if (plage || modele) {
        const bool nouvelle = ctx.grille == TGrilleAbsences::Nouvelle;
        TDemandeJustificatif d;
        d.dates = plage;
        d.liste = modele != nullptr;
        d.retardParDefaut = modele && modele->DefautRetard;
        // In the week view of the new grid the dialog is opened for the clicked half-day on one
        // date. In the other cases it receives the recording mode and a span ending the next day.
        if (nouvelle && ctx.origine == TOrigineSaisie::Semaine) {
            d.codeDemiJour = periode; // the clicked half-day travels in `periode`
            d.du = d.au = jour;
        } else {
            d.demiJourPreselectionne = nouvelle;
            d.codeDemiJour = mode;
            d.du = jour;
            d.au = jour + 1;
        }
        d.existants = JustificatifsOfferts(absences->GetJustificatifs(), ctx.grille);
        // Said before the dialog when it can only make a new justification,
        // so that no remark is typed in vain.
        if (modele && modele->Numerote && d.existants.empty() && !CompteurJustificatifsChoisi()) {
            ShowWarning(RefusSansCompteur(*modele));
            return TResultatSaisie::Refuse;
        }
        d.remarques = modele != nullptr;
        d.type = modele && modele->Type != 2;
        // The older dialog still asks the dates of a range.
        d.passe = modele && modele->PasDetail && (nouvelle || !plage);
        reponse = d.passe ? ReponseParDefaut(d) : ctx.dialogue ? ctx.dialogue(d) : TReponseJustificatif{};
        if (!reponse.ok)
            return TResultatSaisie::Annule;
        // Only the new grid lets the answer change what is recorded; the older one keeps the mode
        // it was called with.
        if (nouvelle)
            mode = reponse.codeDemiJour;
        if (plage) {
            // A zero date in the answer means that none was given, and the caller's date then
            // stands.
            if (reponse.du.Value() > 0)
                dateFrom = reponse.du;
            if (reponse.au.Value() > 0)
                dateTo = reponse.au;
        }
        // The dialog may have moved the dates, so the school-year check made before it no longer
        // covers them.
        if (HorsAnnee(*ctx.ecole, dateFrom, dateTo)) {
            ShowWarning(kHorsAnnee);
            return TResultatSaisie::Refuse;
        }
        // Testing the first day is enough for the range: the lock refuses dates before a limit, so
        // if the start passes, the later days pass too.
        if (IsLockedDate(dateFrom))
            return TResultatSaisie::Refuse;
        // In the week view `periode` may hold a half-day code, so 0 is passed instead of a
        // misleading period number.
        if (!CouvreUnCours(*absences, mode, ctx.origine == TOrigineSaisie::Semaine ? 0 : periode, dateFrom,
                           dateTo)) {
            ShowWarning(kAucunCours);
            return TResultatSaisie::Refuse;
        }
    }
    // The same holds for the write: past this point a half-day code must not reach the register as
    // a period.
    if (ctx.origine == TOrigineSaisie::Semaine)
        periode = 0;

    // An existing justification chosen in the dialog is reused as it is; no new one is created and
    // no number is drawn.
    TJustificatifAbsence *justificatif = reponse.existant;
    if (!justificatif && modele) {
        int numero = 0;
        if (modele->Numerote) {
            // Tested again because the earlier check applies only when there was nothing to reuse.
            // A user offered existing justifications may still have asked for a new one.
            if (!CompteurJustificatifsChoisi()) {
                ShowWarning(RefusSansCompteur(*modele));
                return TResultatSaisie::Refuse;
            }
            // A counter that failed has shown why.
            numero = ctx.ecole->GetNumeroJustificatif(eleve->ELEVE_ID);
            if (numero < 0)
                return TResultatSaisie::Erreur;
        }
        justificatif = absences->NewJustificatif(modele, numero, reponse.remarques, ctx.userCode);
        if (modele->Type != 2)
            type = reponse.absence ? kAbsent : kRetard;
    }
    // Stays at its default value unless the callback fills it. The callback is the last term of
    // the condition below, so the user is asked only when all the other terms hold; a false answer
    // from it cancels the entry.
    TDateTime heure;
    // The register keeps the time of a one-period late arrival only: nothing is asked for more.
    if (ctx.heureRetard && type == kRetard && mode == kSelPeriode && !plage && !ctx.heureRetard(heure))
        return TResultatSaisie::Annule;
    // The register reports failure by exception. It is turned into a warning and a result code
    // here so that it does not reach the grid.
    try {
        absences->AddAbsence(mode, periode, dateFrom, dateTo, type, justificatif, heure, 0);
    } catch (const Exception &e) {
        ShowWarning(e.Message());
        return TResultatSaisie::Erreur;
    }
    return TResultatSaisie::Enregistre;
}

QString QuestionClasse(int mode, int periode)
{
    if (mode == kSelJour)
        return QStringLiteral(
            "Confirmez-vous l'introduction de ce code pour TOUTE la journée et pour toute la classe "
            "entière ?");
    return QStringLiteral("Confirmez-vous l'introduction de ce code pour la ") + LibellePeriode(periode) +
           QStringLiteral(" heure et pour toute la classe entière ?");
}

QString QuestionDemiJourClasse(int demiJour)
{
    return demiJour == kSelMatin
               ? QStringLiteral("Confirmez-vous l'introduction de ce code pour la matinée et pour "
                                "toute la classe entière ?")
               : QStringLiteral("Confirmez-vous l'introduction de ce code pour l'après-midi et "
                                "pour toute la classe entière ?");
}

namespace {

// Shared body of the two class entries. With `semaine` set, `mode` is a half-day and the period is
// ignored. One confirmation, one check and one dialog serve the class; then each pupil succeeds or
// fails alone. Null pupils are skipped, but the first must exist when the tool carries a model,
// since the justification is created in that pupil's register.
TResultatClasse SaisieClasse(const TContexteSaisie &ctx, const std::vector<TEleve *> &eleves, int mode,
                             int periode, TDateTime jour, bool semaine)
{
    TResultatClasse res;
    if (!ctx.ecole || eleves.empty())
        return res;
    // Checked before the confirmation, so the user is not asked to confirm an entry that has no
    // code.
    if (!ctx.outil.Enregistre()) {
        ShowInfo(QStringLiteral("Veuillez choisir un code d'absence ou un justificatif"));
        return res;
    }
    const QString question = semaine ? QuestionDemiJourClasse(mode) : QuestionClasse(mode, periode);
    if (!AskConfirmation(question)) {
        res.resultat = TResultatSaisie::Annule;
        return res;
    }
    if (!ControleClasse(ctx, jour)) {
        res.resultat = TResultatSaisie::Refuse;
        return res;
    }
    int type = kPresent;
    TJustificatifAbsence *justificatif = nullptr;
    TModeleJustificatif *modele = nullptr;
    if (!PrepareClasse(ctx, eleves.front(), semaine ? mode : 0, jour, false, type, justificatif, modele)) {
        res.resultat = TResultatSaisie::Annule;
        return res;
    }
    for (TEleve *e : eleves) {
        if (!e)
            continue;
        TAbsences *a = e->GetAbsences();
        // A half-day that already carries a mark is left alone and the pupil is listed as ignored.
        // The period and whole-day entry makes no such test.
        if (semaine && DemiJourMarque(a->GetDay(jour), mode)) {
            res.ignores.push_back(e);
            continue;
        }
        // The silent check is used here because CheckDroitModification would show a message for
        // each refused pupil; MessageRefuses names them together at the end.
        if (!DroitEleveSilencieux(ctx.ecole, e, ctx.userCode)) {
            res.refuses.push_back(e);
            continue;
        }
        // The shared justification is stored once: the next pupils refer to
        // its row.
        try {
            a->AddAbsence(mode, semaine ? 0 : periode, jour, jour, type, justificatif, TDateTime(), 0);
            res.enregistres.push_back(e);
        } catch (const Exception &) {
            // A failure for one pupil does not stop the class. It is listed with the refusals,
            // without the text of the exception.
            res.refuses.push_back(e);
        }
        // Lets waiting interface events run between two pupils so the window stays responsive.
        // Their handlers therefore run inside this loop, while the class is only partly recorded.
        QCoreApplication::processEvents();
    }
    // The shared justification belongs to the first pupil's register: the
    // others read their days again rather than keep a pointer into it.
    if (justificatif)
        for (TEleve *e : res.enregistres)
            if (e != eleves.front())
                e->ReleaseAbsences();
    // Refuse requires that nobody was recorded and at least one pupil was refused. If all pupils
    // were ignored because they already had marks, the result is still Enregistre.
    res.resultat = res.enregistres.empty() && !res.refuses.empty() ? TResultatSaisie::Refuse
                                                                   : TResultatSaisie::Enregistre;
    MessageRefuses(res.refuses);
    return res;
}

} // namespace

TResultatClasse RecordForClass(const TContexteSaisie &ctx, const std::vector<TEleve *> &eleves, int mode,
                               int periode, TDateTime jour)
{
    return SaisieClasse(ctx, eleves, mode, periode, jour, false);
}

TResultatClasse RecordHalfDayForClass(const TContexteSaisie &ctx, const std::vector<TEleve *> &eleves,
                                      int demiJour, TDateTime jour)
{
    // The half-day takes the place of the mode and the period is 0.
    return SaisieClasse(ctx, eleves, demiJour, 0, jour, true);
}

TResultatSaisie EraseCell(const TContexteSaisie &ctx, TEleve *eleve, int periodeOuDemiJour, TDateTime date)
{
    // The number is a half-day in the week view and a period otherwise. Both start at 1, so
    // anything lower designates no cell.
    if (!ctx.ecole || !eleve || periodeOuDemiJour < 1 || date.IsZero())
        return TResultatSaisie::Rien;
    if (RefuseAnneePassee(ctx))
        return TResultatSaisie::Refuse;
    if (!CheckDroitModification(ctx.ecole, eleve, ctx.userCode) || IsLockedDate(date))
        return TResultatSaisie::Refuse;
    TAbsences *a = eleve->GetAbsences();
    a->GetDay(date);
    try {
        if (ctx.origine == TOrigineSaisie::Semaine)
            a->ClearHalfDay(periodeOuDemiJour, true, date);
        else
            a->ClearPeriod(periodeOuDemiJour, true, date);
    } catch (const Exception &e) {
        ShowWarning(e.Message());
        return TResultatSaisie::Erreur;
    }
    return TResultatSaisie::Enregistre;
}

TResultatSaisie UpdateJustificationEleve(const TContexteSaisie &ctx, TEleve *eleve, TJustificatifAbsence *j)
{
    if (!ctx.ecole || !eleve || !j)
        return TResultatSaisie::Rien;
    try {
        eleve->GetAbsences()->UpdateJustification(j, ctx.userCode, ctx.ecole->GetDateDebutAnnee(),
                                                  ctx.ecole->GetDateFinAnnee());
    } catch (const Exception &e) {
        ShowWarning(e.Message());
        return TResultatSaisie::Erreur;
    }
    return TResultatSaisie::Enregistre;
}

// Changes the object in memory only; storing it is a separate step, done through
// UpdateJustificationEleve. The number is checked and the user asked before the first assignment,
// so a false result leaves the justification as it was.
bool AppliqueDetailJustificatif(TJustificatifAbsence &j, TModeleJustificatif *modele, const QString &numero,
                                const QString &remarques)
{
    bool ok = false;
    // Surrounding blanks are accepted, so " 12 " gives 12. An empty text, "12a" or a number too
    // large for an int is refused.
    const int n = numero.trimmed().toInt(&ok);
    if (!ok) {
        ShowWarning(QStringLiteral("Le numéro du justificatif doit être un nombre entier."));
        return false;
    }
    if (!AskConfirmation(QStringLiteral("Confirmez-vous la modification de ce justificatif ?")))
        return false;
    j.Modele = modele;
    j.Numero = n;
    j.Remarques = remarques;
    return true;
}

QString TexteCellule(const THeureAbsence *heure, TGrilleAbsences grille)
{
    if (!heure)
        return {};
    // A justification takes precedence over the type: the cell shows the model's code whether the
    // pupil was absent, late or present. Without one, a present pupil gives an empty cell.
    if (heure->Justificatif)
        return heure->Justificatif->Modele ? heure->Justificatif->Modele->Code : QStringLiteral("?");
    if (heure->Type == kAbsent)
        return Variante(grille).texteAbsent;
    if (heure->Type == kRetard)
        return QStringLiteral("R");
    return {};
}

// For example 0xFF8000 gives red 0x00, green 0x80 and blue 0xFF. Bits above the third byte are
// ignored.
QColor CouleurModele(int couleur)
{
    // Stored as the original's colour value: red in the low byte.
    return QColor(couleur & 0xFF, (couleur >> 8) & 0xFF, (couleur >> 16) & 0xFF);
}

TCouleursCellule CouleursCellule(const QString &texte, const THeureAbsence *heure,
                                 const TJustificatifAbsence *j, TGrilleAbsences grille, bool jourGris)
{
    TCouleursCellule c;
    // Without a justification the colour follows the displayed text, which must therefore come
    // from the same grid variant as the one passed here.
    if (!j) {
        if (texte == Variante(grille).texteAbsent)
            c.texte = QColor(0xFF, 0, 0);
        else if (texte == QLatin1String("R"))
            c.texte = QColor(0x80, 0, 0);
    } else if (j->Modele) {
        c.texte = CouleurModele(j->Modele->Couleur);
        // The model's code is the same for an absence and a late arrival, so the background is
        // what tells them apart.
        if (heure && heure->Type == kRetard)
            c.fond = QColor(0xF9, 0xCC, 0xFF);
    }
    // Applied last on purpose: the grey of the day replaces the late background.
    if (jourGris)
        c.fond = QColor(0xF4, 0xF4, 0xF4);
    return c;
}

QString TexteDemiJour(const TJourAbsence *jour, int demiJour, int debutApresMidi,
                      TJustificatifAbsence **justificatif)
{
    QString code;
    TJustificatifAbsence *j = nullptr;
    if (jour) {
        if (demiJour == kSelMatin)
            jour->GetCodeMatin(debutApresMidi, code, j);
        else
            jour->GetCodeApresMidi(debutApresMidi, code, j);
    }
    // Written whenever the caller passes a pointer, with null if there is no day, so no old value
    // remains in it.
    if (justificatif)
        *justificatif = j;
    return code;
}

TLigneSemaine LigneSemaine(TAbsences &absences, const std::array<TDateTime, 5> &semaine)
{
    TLigneSemaine ligne;
    const int debutApresMidi = absences.Regles().debutApresMidi;
    for (int j = 0; j < 5; ++j) {
        const TJourAbsence *jour = absences.GetDay(semaine[j]);
        if (!jour)
            continue;
        for (int demi = kSelMatin; demi <= kSelApresMidi; ++demi) {
            // Two cells per day, morning then afternoon. With the morning as 1 and the afternoon
            // as 2, Tuesday afternoon (j = 1) goes to 2 + 2 - 1 = 3. A day the register does not
            // return leaves its two cells empty.
            TCelluleSemaine &c = ligne[2 * j + demi - 1];
            c.texte = TexteDemiJour(jour, demi, debutApresMidi, &c.justificatif);
        }
    }
    return ligne;
}

std::vector<TLigneSemaine> LignesSemaine(const QList<TEleve *> &eleves,
                                         const std::array<TDateTime, 5> &semaine)
{
    // Bound to the class's pupils: a read of the week's dates alone would
    // cost as much as the whole school's marks.
    PrechargeAbsencesEleves(eleves, semaine[0], semaine[4]);
    // Rows follow the order of the pupils, so row i belongs to pupil i. The pupils are
    // dereferenced without a test and must not be null.
    std::vector<TLigneSemaine> lignes;
    lignes.reserve(eleves.size());
    for (TEleve *e : eleves)
        lignes.push_back(LigneSemaine(*e->GetAbsences(), semaine));
    return lignes;
}

bool DemiJourMarque(const TJourAbsence *jour, int demiJour)
{
    if (!jour)
        return false;
    // The halves are fixed here as periods 1 to 5 and 6 to 9, and cut to the periods the day has:
    // with 7 periods, the afternoon test reads 6 and 7. A period of type kPresent does not count
    // as a mark, even with a justification.
    const int premier = demiJour == kSelMatin ? 1 : 6;
    const int dernier = demiJour == kSelMatin ? 5 : 9;
    for (int p = premier; p <= dernier && p <= jour->Count(); ++p)
        if (jour->GetItem(p)->Type != kPresent)
            return true;
    return false;
}

QStringList DetailCellule(const THeureAbsence *heure, const std::function<QString(int)> &nomProfesseur)
{
    if (!heure)
        return {};
    // Uses `heure` by reference and must be called only after the null test above.
    const auto typeLigne = [&]() -> QString {
        return Couleur(QStringLiteral("000000"), heure->Type == kAbsent
                                                     ? QStringLiteral("Absence injustifiée")
                                                     : QStringLiteral("Retard injustifié")) +
               QStringLiteral("<br>");
    };
    // A justification replaces the absence or late wording altogether. The user code and remarks
    // are escaped because the lines are HTML.
    if (const TJustificatifAbsence *j = heure->Justificatif) {
        return {Indente(QStringLiteral("Justificatif n°"), 65,
                        Gras(Fond(QStringLiteral("FFFD00"), QString::number(j->Numero)))),
                Indente(QStringLiteral("Attribué par :"), 65, Echappe(j->UserCode)) + QStringLiteral("<br>"),
                Couleur(QStringLiteral("008000"), Souligne(QStringLiteral("Remarques"))) +
                    QStringLiteral(":"),
                Echappe(j->Remarques)};
    }
    // When a teacher gave the mark, the name comes from the callback, and stays empty if no
    // callback was supplied. Otherwise the stored user code is shown further down.
    if (heure->ProfId) {
        const QString nom = nomProfesseur ? nomProfesseur(heure->ProfId) : QString();
        return {typeLigne(),
                Indente(QStringLiteral("Attribué par :"), 65, Echappe(nom)) + QStringLiteral("<br>")};
    }
    if (heure->Type == kPresent)
        return {};
    return {typeLigne(),
            Indente(QStringLiteral("Attribué par :"), 65, Echappe(heure->CodeUser)) + QStringLiteral("<br>")};
}

TRecapEleve RecapEleve(TEleve *eleve)
{
    TRecapEleve r;
    if (!eleve)
        return r;
    r.injustifies = eleve->CountUnjustifiedHalfDays();
    r.absents = eleve->CountAbsentHalfDays();
    r.retardsInjustifies = eleve->CountUnjustifiedLateArrivals();
    r.retards = eleve->CountLateArrivals();
    r.excuses = eleve->CountHalfDaysJustifiedType1();
    r.maximum = GlobalParams.MAXDEMIJOU;
    r.sousMaximum = eleve->IsBelowMaxDemiJours();
    return r;
}

QStringList LignesRecap(const TRecapEleve &r)
{
    // Builds three columns: title, count and complement. With 3 unjustified half-days out of 8
    // absent ones, the line reads 3 then (8).
    const auto ligne = [](const QString &titre, int a, const QString &b) -> QString {
        return QStringLiteral("<table cellspacing=\"0\" cellpadding=\"0\"><tr><td width=\"90\">%1</td>"
                              "<td width=\"20\">%2</td><td>%3</td></tr></table>")
            .arg(titre, QString::number(a), b);
    };
    QString excuses =
        ligne(QStringLiteral("½ jours excusés"), r.excuses, QStringLiteral("/") + QString::number(r.maximum));
    // The red follows the pupil's own IsBelowMaxDemiJours result, not a comparison of the two
    // numbers printed on the line.
    if (!r.sousMaximum)
        excuses = Couleur(QStringLiteral("FF0000"), excuses);
    return {ligne(QStringLiteral("½ jour injustifié:"), r.injustifies,
                  QStringLiteral("(") + QString::number(r.absents) + QStringLiteral(")")),
            ligne(QStringLiteral("retard injustifié:"), r.retardsInjustifies,
                  QStringLiteral("(") + QString::number(r.retards) + QStringLiteral(")")),
            excuses};
}

QString TexteDemiJoursInjustifies(int n)
{
    // Zero gives an empty text rather than "0 demi-jour", so nothing is shown for a pupil with
    // none.
    if (n == 0)
        return {};
    return n == 1 ? QStringLiteral("1 demi-jour inj.")
                  : QString::number(n) + QStringLiteral(" demi-jours inj.");
}

QString TexteDemiJoursJustifies(int n)
{
    if (n == 0)
        return {};
    return n == 1 ? QStringLiteral("1 demi-jour just.")
                  : QString::number(n) + QStringLiteral(" demi-jours jus.");
}

// The first matching test wins. Absences and late arrivals are sorted by whether the justification
// is accepted, invalid or missing. One that is neither justified nor invalid matches none of these
// tests and ends as Aucune.
TClassePeriode ClassePeriode(const THeureAbsence &h, bool presences)
{
    const bool justifie = h.IsJustified();
    const bool invalide = h.HasInvalidJustification();
    if (h.Type == kAbsent && justifie)
        return TClassePeriode::AJ;
    if (h.Type == kAbsent && invalide)
        return TClassePeriode::AI;
    if (h.Type == kAbsent && !h.Justificatif)
        return TClassePeriode::AU;
    // Justified presences are reported only on request, and the ordinary "present" model is left
    // out. A justification without a model still counts.
    if (presences && h.Type == kPresent && h.Justificatif &&
        !(h.Justificatif->Modele && h.Justificatif->Modele->Id == kModelePresent))
        return TClassePeriode::PJ;
    if (h.Type == kRetard && invalide)
        return TClassePeriode::LI;
    if (h.Type == kRetard && !h.Justificatif)
        return TClassePeriode::LU;
    if (h.Type == kRetard && justifie)
        return TClassePeriode::LJ;
    return TClassePeriode::Aucune;
}

namespace {

QString MarqueHistorique(TClassePeriode c, int periode)
{
    // Green text marks a justified period, red text one without justification, a red background an
    // invalid one, and blue a justified presence. Underlining is what sets late arrivals apart.
    const QString o = Gras(LibellePeriode(periode));
    switch (c) {
    case TClassePeriode::AJ:
        return Couleur(QStringLiteral("008000"), o);
    case TClassePeriode::AI:
        return Fond(QStringLiteral("FF0000"), o);
    case TClassePeriode::AU:
        return Couleur(QStringLiteral("FF0000"), o);
    case TClassePeriode::PJ:
        return Couleur(QStringLiteral("4040FF"), o);
    case TClassePeriode::LI:
        return Fond(QStringLiteral("FF0000"), Souligne(o));
    case TClassePeriode::LU:
        return Couleur(QStringLiteral("FF0000"), Souligne(o));
    case TClassePeriode::LJ:
        return Couleur(QStringLiteral("008000"), Souligne(o));
    case TClassePeriode::Aucune:
        break;
    }
    return {};
}

// The colour of a span whose periods all share AJ, AU or PJ; empty otherwise.
QString CouleurUniforme(const std::vector<TClassePeriode> &classes, int premier, int dernier)
{
    // An empty span must leave here, before classes[premier] is read, because that index can lie
    // past the end of the vector.
    if (premier > dernier)
        return {};
    const TClassePeriode c = classes[premier];
    for (int p = premier; p <= dernier; ++p)
        if (classes[p] != c)
            return {};
    switch (c) {
    case TClassePeriode::AJ:
        return QStringLiteral("008000");
    case TClassePeriode::AU:
        return QStringLiteral("FF0000");
    case TClassePeriode::PJ:
        return QStringLiteral("4040FF");
    // Late arrivals and invalid justifications are not merged into a span; they stay listed period
    // by period with their own marking.
    default:
        return {};
    }
}

} // namespace

// Describes the day in the shortest form that fits: the whole day if uniform, otherwise each half
// either by name or as a list of periods. An empty result means there is nothing to report, and
// HistoriqueAbsences relies on that to skip the day.
QString TexteJourHistorique(const TJourAbsence &jour, const TReglesAbsences &regles, bool presences)
{
    const int total = std::min(regles.periodes, jour.Count());
    if (total < 1)
        return {};
    // One slot more than the periods, so that the index is the period number; slot 0 is unused.
    std::vector<TClassePeriode> classes(total + 1, TClassePeriode::Aucune);
    for (int p = 1; p <= total; ++p)
        classes[p] = ClassePeriode(*jour.GetItem(p), presences);
    const QString jourEntier = CouleurUniforme(classes, 1, total);
    if (!jourEntier.isEmpty())
        return Couleur(jourEntier, Gras(QStringLiteral("Journée")));

    QString texte;
    // Tells whether the last piece written is a list of periods, because the closing word "heure"
    // fits only after a list. Periods 1 and 3 alone give "1re, 3e heure", while a list followed by
    // "Après midi" gets no such ending.
    bool liste = false;
    const auto listePeriodes = [&](int premier, int dernier) {
        for (int p = premier; p <= dernier; ++p) {
            if (classes[p] == TClassePeriode::Aucune)
                continue;
            if (!texte.isEmpty())
                texte += QStringLiteral(", ");
            texte += MarqueHistorique(classes[p], p);
            liste = true;
        }
    };
    const int finMatin = std::min(regles.finMatin, total);
    const QString matin = CouleurUniforme(classes, 1, finMatin);
    if (!matin.isEmpty()) {
        texte = Couleur(matin, Gras(QStringLiteral("Matin")));
        liste = false;
    } else
        listePeriodes(1, finMatin);
    // Never starts before the end of the morning, so no period is reported twice. For a day of
    // four periods with a morning of five, the morning is cut to 4, the afternoon starts beyond
    // the total, and both the colour test and the list give nothing.
    const int debutApresMidi = std::max(regles.debutApresMidi, finMatin + 1);
    const QString apresMidi = CouleurUniforme(classes, debutApresMidi, total);
    if (!apresMidi.isEmpty()) {
        if (!texte.isEmpty())
            texte += QStringLiteral(", ");
        texte += Couleur(apresMidi, Gras(QStringLiteral("Après midi")));
        liste = false;
    } else
        listePeriodes(debutApresMidi, total);
    if (liste)
        texte += Couleur(QStringLiteral("000000"), QStringLiteral(" heure"));
    return texte;
}

QStringList HistoriqueAbsences(TAbsences &absences, TDateTime debut, TDateTime fin, bool premierJourInclus,
                               bool presences)
{
    QStringList items;
    // The register is asked to cover the whole span first, since the loop only looks days up with
    // FindDay and skips those not found.
    absences.ExtendRange(debut, fin);
    // Without `premierJourInclus` the listing stops one day after the start. Days run from the
    // latest to the earliest.
    const TDateTime dernier = premierJourInclus ? debut : debut + 1;
    int moisCourant = 0;
    for (TDateTime d = DateOnly(fin); d >= dernier; d = d - 1) {
        TJourAbsence *jour = absences.FindDay(d);
        if (!jour)
            continue;
        const QString texte = TexteJourHistorique(*jour, absences.Regles(), presences);
        if (texte.isEmpty())
            continue;
        // Combining year and month keeps the same month of two years apart: year 2000, month 9
        // gives 200009. The starting 0 matches no month, so the first day shown gets a heading.
        // Days without text were skipped earlier, so no month heading stands empty.
        const int mois = d.Year() * 100 + d.Month();
        if (mois != moisCourant) {
            items << (items.isEmpty() ? QString() : QStringLiteral("<br>")) +
                         Couleur(QStringLiteral("800000"),
                                 Gras(QString::fromUtf8(kMoisHistorique[d.Month() - 1]))) +
                         QStringLiteral("<br><hr>");
            moisCourant = mois;
        }
        const QString libelle = JourNom(d) + QLatin1Char(' ') + QString::number(d.Day()) + QLatin1Char(' ');
        items << Indente(Couleur(QStringLiteral("FF0000"),
                                 QStringLiteral("<a href=\"%1\">%2</a>").arg(DateAncre(d), libelle)) +
                             QStringLiteral(": "),
                         65, texte);
    }
    if (items.isEmpty())
        items << QStringLiteral("<br>")
              << Gras(Couleur(QStringLiteral("4040FF"),
                              QStringLiteral(" Aucune absence n'a été signalée pour cet élève.")));
    return items;
}

QStringList DetailJour(const TJourAbsence *jour)
{
    QStringList items;
    if (!jour)
        return items;
    // Two lists in step: entry i of the second is the colour of justification i. Both must grow
    // together.
    std::vector<const TJustificatifAbsence *> justificatifs;
    std::vector<QString> couleurs;
    for (int p = 1; p <= jour->Count(); ++p) {
        const THeureAbsence &h = *jour->GetItem(p);
        if (h.Type == kPresent && !h.Justificatif)
            continue;
        QString texte;
        const TJustificatifAbsence *j = h.Justificatif;
        const bool invalide = j && !j->IsValide();
        // An invalid justification is tested first, so its own label appears in red instead of the
        // generic unjustified wording.
        if (invalide)
            texte = Couleur(QStringLiteral("FF0000"), Echappe(NumeroSuffixe(*j)));
        else if (h.Type == kAbsent && !h.IsJustified())
            texte = Couleur(QStringLiteral("FF0000"), QStringLiteral("Absence injustifiée"));
        else if (h.Type == kRetard && !h.IsJustified())
            texte = Couleur(QStringLiteral("FF0000"), QStringLiteral("Retard injustifié"));
        else if (j)
            texte = Couleur(h.Type == kPresent ? QStringLiteral("4040FF") : QStringLiteral("008000"),
                            Echappe(NumeroSuffixe(*j)));
        items << QString::number(p) + QStringLiteral("h: ") + texte + QStringLiteral("<br>");
        // Compared by pointer, so a justification covering several periods gets a single block
        // below the list. Its colour is that of the first period where it was met.
        if (j && std::find(justificatifs.begin(), justificatifs.end(), j) == justificatifs.end()) {
            justificatifs.push_back(j);
            couleurs.push_back(invalide             ? QStringLiteral("FF0000")
                               : h.Type == kPresent ? QStringLiteral("4040FF")
                                                    : QStringLiteral("008000"));
        }
    }
    for (std::size_t i = 0; i < justificatifs.size(); ++i) {
        const TJustificatifAbsence &j = *justificatifs[i];
        QString item = Couleur(couleurs[i], QStringLiteral("<br>") + Souligne(Echappe(NumeroSuffixe(j))) +
                                                QStringLiteral(":")) +
                       QStringLiteral("<br>&raquo; ") + Echappe(j.UserCode);
        // Remarks made up of blanks only are treated as absent and add no heading.
        if (!j.Remarques.trimmed().isEmpty())
            item += QStringLiteral("<br>") + Gras(QStringLiteral("Remarque:")) + QLatin1Char(' ') +
                    Echappe(j.Remarques);
        items << item;
    }
    return items;
}

void PeriodeMesJustificatifs(int choix, TDateTime aujourdhui, TDateTime debutAnnee, TDateTime &du,
                             TDateTime &au)
{
    // Set first, because the fixed spans of 7, 30 and 90 days are counted back from it. Any other
    // choice goes back to the start of the school year.
    au = DateOnly(aujourdhui);
    switch (choix) {
    case 0:
        du = au - 7;
        break;
    case 1:
        du = au - 30;
        break;
    case 2:
        du = au - 90;
        break;
    default:
        du = debutAnnee;
        break;
    }
}

bool RechargeMesJustificatifs(int choix, int dernierChoix)
{
    // The shortest period is read again each time it is asked for; the others only when the choice
    // changes.
    return choix == 0 || choix != dernierChoix;
}

std::vector<QStringList> LignesMesJustificatifs(TEcole &ecole, const QString &userCode, int choix,
                                                TDateTime aujourdhui)
{
    TDateTime du, au;
    PeriodeMesJustificatifs(choix, aujourdhui, ecole.GetDateDebutAnnee(), du, au);
    QStringList lignes;
    // The register is asked from the start to today.
    ecole.GetAbsencesGlobale()->GetJustificatifsNumerotes(userCode, lignes, du, au);
    std::vector<QStringList> rangs;
    for (const QString &l : lignes) {
        QStringList champs = l.split(QLatin1Char(';'));
        // Padding guarantees the five columns, so the accesses to columns 1 and 2 below stay
        // within the list even for a short line.
        while (champs.size() < 5)
            champs << QString();
        // Column 1 arrives as a pupil id and is replaced by the name, with the class in column 2.
        // If the pupil is not found, the line keeps its original values.
        if (const TEleve *e = ecole.GetEleveById(champs[1].toInt())) {
            champs[1] = e->GetNomPrenom();
            champs[2] = e->Classe ? e->Classe->GetLibelle() : QString();
        }
        rangs.push_back(champs.mid(0, 5));
    }
    // A school that never chose its numbering (CPT_ABSENC empty) lists in the register's order.
    int mode = 0;
    try {
        mode = ecole.GetModeCompteurAbsences();
    } catch (const Exception &) {
    }
    // Mode 3 numbers per pupil, so the lines are grouped by name. The stable sort keeps the
    // register's order within one pupil.
    if (mode == 3)
        std::stable_sort(rangs.begin(), rangs.end(), [](const QStringList &a, const QStringList &b) {
            return CompareTextLocale(a[1], b[1], Qt::CaseSensitive) < 0;
        });
    return rangs;
}

bool EcoleHeureRetard()
{
    const QString fase =
        QSettings().value(QStringLiteral("Deploiement/EcoleHeureRetard")).toString().trimmed();
    // The test for an empty setting is needed: without it, a missing setting would equal a blank
    // school code and switch the feature on.
    return !fase.isEmpty() && fase == GlobalParams.FASE.trimmed();
}

bool LitHeureRetard(const QString &texte, TDateTime &heure)
{
    // Expects hours and minutes, so "08:05" gives 8 h 05 with zero seconds. On an impossible time
    // such as "25:00" the function returns false and leaves `heure` unchanged.
    const QTime t = QTime::fromString(texte.trimmed(), QStringLiteral("hh:mm"));
    if (!t.isValid())
        return false;
    heure = TDateTime::EncodeTime(t.hour(), t.minute(), 0);
    return true;
}

bool EstFondamental(const TClasse *classe)
{
    return classe && classe->IsFondamental();
}

TGrilleAbsences GrilleSelection(bool prjAbsFo, const TEleve *eleve, const TClasse *classe)
{
    if (!prjAbsFo)
        return TGrilleAbsences::Ancienne;
    // A selected pupil decides through their own class, even when that class is null; the class
    // argument counts only when no pupil is given. A null class is not fondamental and leads to
    // the older grid.
    const TClasse *c = eleve ? eleve->Classe : classe;
    return EstFondamental(c) ? TGrilleAbsences::Nouvelle : TGrilleAbsences::Ancienne;
}
