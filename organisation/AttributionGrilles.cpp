/*
 * Carries the rules of the grid attribution page: which columns it shows, how a typed value is
 * checked and stored in a class subject, and how rows are moved, removed, created from the pupils'
 * options or copied from another grid. Edits stay in memory; a changed row is handed back to its
 * TMatieresClasse through Add, and EnregistreAttributions writes it later. Choosing a subject or
 * removing a row also keeps MatieresChoisies in step. The sub-course creators and the copies share
 * the helpers that find a parent course and gather the options of the present pupils.
 */
#include "organisation/AttributionGrilles.h"

#include "core/GlobalRecords.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "organisation/AttributionEtat.h"

#include <QLocale>
#include <functional>

namespace {

// Reads the category of the subject, not the TYPE_MATIERE that the row itself carries and that the
// page can edit. The -1 for a row without a subject lets callers compare without testing Matiere
// first.
int grillesCategorie(const TMatiereClasse *mc)
{
    return mc && mc->Matiere ? mc->Matiere->TYPE_MATIERE : -1;
}

// The first course (not a sub-course) that `accepte` takes: a sub-course must
// never become a parent.
TMatiereClasse *grillesPremiereRacine(const TMatieresClasse &liste,
                                      const std::function<bool(const TMatiereClasse *)> &accepte)
{
    for (int i = 0; i < liste.Count(); ++i) {
        TMatiereClasse *mc = liste.GetItem(i);
        // When several root courses qualify, the one placed first in the list becomes the parent.
        if (!mc->Parent && accepte(mc))
            return mc;
    }
    return nullptr;
}

// Present pupils of the course grid in the class's order.
QList<TEleve *> grillesElevesPresents(const TClasse *grille)
{
    QList<TEleve *> eleves;
    for (int i = 0; i < grille->NbEleves(); ++i)
        if (TEleve *e = grille->GetEleve(i); e && !e->FlgSortie)
            eleves << e;
    return eleves;
}

// A sub-course copied from another year may carry another subject of the same
// option: the option is followed already, a second sub-course would double
// the pupils' report-card lines.
bool grillesLienPresent(const TMatieresClasse &liste, const TMatiereClasse *parent, const QString &option)
{
    // Only the stored link code is trimmed here, so option must arrive trimmed, as grillesOptions
    // delivers it.
    for (int i = 0; i < liste.Count(); ++i) {
        const TMatiereClasse *mc = liste.GetItem(i);
        if (mc->Parent == parent && mc->Matiere && mc->Matiere->CODE_LIEN.trimmed() == option)
            return true;
    }
    return false;
}

// Adds under parent one sub-course per option that is not covered yet and returns just the rows
// added. With options A and B and a sub-course for A already there, only B is created, so the
// function can be run again after pupils change. A null parent gives an empty result.
QList<TMatiereClasse *> grillesCreeSousCours(TAttributionEtat &etat, TMatieresClasse &liste,
                                             TMatiereClasse *parent, const QStringList &options,
                                             const std::function<TMatiere *(const QString &)> &matiereDuLien)
{
    QList<TMatiereClasse *> ajoutes;
    if (!parent)
        return ajoutes;
    for (const QString &option : options) {
        TMatiere *matiere = matiereDuLien(option);
        // An option is skipped when no subject carries it, when the parent already has that very
        // subject, or when another subject of the same option is there.
        if (!matiere || liste.HasSousMatiere(parent, matiere) || grillesLienPresent(liste, parent, option))
            continue;
        // The unique_ptr frees the row if the list refuses it; once AddSousMatiere has accepted
        // it, release leaves it to the list.
        auto sous = std::make_unique<TMatiereClasse>(etat.Professeurs);
        sous->Matiere = matiere;
        if (liste.AddSousMatiere(parent, sous.get()))
            ajoutes << sous.release();
    }
    return ajoutes;
}

// The options met among the present pupils, trimmed, blank ones skipped, in
// the order first met.
QStringList grillesOptions(const TClasse *grille, const std::function<QString(TEleve *)> &option)
{
    QStringList options;
    for (TEleve *e : grillesElevesPresents(grille)) {
        const QString o = option(e).trimmed();
        if (!o.isEmpty() && !options.contains(o))
            options << o;
    }
    return options;
}

// Call it before Retire, while the children can still be found in the list through their Parent.
// They are dropped along with the row, so that MatieresChoisies keeps no pointer to a sub-course
// of a removed course.
void grillesRetireChoisies(TAttributionEtat &etat, const TMatieresClasse &liste, TMatiereClasse *mc)
{
    etat.MatieresChoisies.removeAll(mc);
    for (int i = 0; i < liste.Count(); ++i)
        if (liste.GetItem(i)->Parent == mc)
            etat.MatieresChoisies.removeAll(liste.GetItem(i));
}

// After a copy, the philosophical and girls/boys sub-courses that no present
// pupil follows any more go; new philosophical options come in.
void grillesNettoieApresCopie(TAttributionEtat &etat, TClasse *grille, TMatieresClasse &liste)
{
    const QStringList religions =
        grillesOptions(grille, [](TEleve *e) { return e->GetEtude().CODE_RELIGION; });
    const QStringList sexes = grillesOptions(grille, [](TEleve *e) { return e->GetInfo().SEXE_TYPE; });
    // Rows are gathered first and removed afterwards, because removing inside the indexed loop
    // would shift the list and skip rows. The Contains test in the second loop covers a row that
    // has already left with an earlier one.
    QList<TMatiereClasse *> aSupprimer;
    for (int i = 0; i < liste.Count(); ++i) {
        TMatiereClasse *mc = liste.GetItem(i);
        // Without a link code a row is tied to no pupil option, so it stays whatever the pupils
        // follow.
        if (!mc->Matiere || mc->Matiere->CODE_LIEN.isEmpty())
            continue;
        const QString lien = mc->Matiere->CODE_LIEN.trimmed();
        // Each category is checked against its own set of options. Language sub-courses match
        // neither test and stay as copied.
        if ((mc->Matiere->TYPE_MATIERE == kMatiereReligion && !religions.contains(lien)) ||
            (mc->Matiere->TYPE_MATIERE == kMatiereFillesGarcons && !sexes.contains(lien)))
            aSupprimer << mc;
    }
    // Nothing here owns the copies: the list keeps those it drops.
    for (TMatiereClasse *mc : aSupprimer)
        if (liste.Contains(mc))
            liste.Retire(mc);
    CreeCoursPhilosophiques(etat, grille);
}

double grillesLitReel(const QString &texte, bool *ok)
{
    const QString t = texte.trimmed();
    // The C notation is tried first, then the French one: "2.5" is read by the first and "2,5" by
    // the second. If both fail, *ok is false and the value must not be used. The pointer is
    // dereferenced, so it cannot be null.
    double v = QLocale::c().toDouble(t, ok);
    if (!*ok)
        v = QLocale(QLocale::French).toDouble(t, ok);
    return v;
}

} // namespace

// ---------------------------------------------------------------- columns

TReglagesAttribution TReglagesAttribution::DepuisParametres()
{
    // This is a snapshot: a later change in GlobalParams reaches the page only through a new call.
    TReglagesAttribution r;
    r.pondere = GlobalParams.BUL_PONDER;
    r.module = GlobalParams.BUL_MODULE;
    r.daspa = GlobalParams.DASPA_EXP;
    r.sourceInfos = GlobalParams.SRCINFELEV;
    return r;
}

// The comparison is exact, and MetAJourSeuilsTroncCommun tests the same three class codes for its
// thresholds. A code added in one place has to be considered in the other.
bool GrilleCodesOfficiels(const TClasse *grille)
{
    if (!grille)
        return false;
    const QString &c = grille->ClasseCode;
    return c == QLatin1String("1 DI S1") || c == QLatin1String("S1") || c == QLatin1String("CF4 S1");
}

// The first five columns are common to both modes, though the fourth varies. Weighting then adds
// three, for eight in all; without it four follow, for nine. The grid's class code only changes a
// flag of "Points Période" or "Code", never which columns are present.
QList<TColonneAttribution> ColonnesAttribution(const TReglagesAttribution &reglages, const TClasse *grille)
{
    const bool codes = GrilleCodesOfficiels(grille);
    QList<TColonneAttribution> c;
    c.append({TChampAttribution::Matiere, QStringLiteral("Matieres"), 148});
    c.append({TChampAttribution::Heures, QStringLiteral("Heures"), 45, false, true, false, true});
    c.append({TChampAttribution::Professeur, QStringLiteral("Professeurs"), 148});
    // One place serves three uses. The pupil data source is tested before the module setting, so
    // it wins when both apply; these two cases edit the same SEUIL under different captions, and
    // the last one edits CODE_MATIERE.
    if (reglages.sourceInfos == QStringLiteral("Siel (spécialisé)"))
        c.append({TChampAttribution::Seuil, QStringLiteral("C.S."), 55, false, true, false, true});
    else if (reglages.module)
        c.append({TChampAttribution::Seuil, QStringLiteral("Tot mod."), 55, false, true, false, true});
    else
        c.append({TChampAttribution::CodeMatiere, QStringLiteral("N/A"), 55, false, true, false, true});
    c.append({TChampAttribution::Categorie, QStringLiteral("Catégorie"), 119, false, true, false, true});
    if (reglages.pondere) {
        c.append({TChampAttribution::PointsPeriode, QStringLiteral("Points Période"), 49, true, codes});
        c.append({TChampAttribution::PointsDecembre, QStringLiteral("Points Déc."), 49, true, true});
        c.append({TChampAttribution::PointsJuin, QStringLiteral("Points Juin"), 49, true, true});
    } else {
        c.append({TChampAttribution::CodeOfficiel, QStringLiteral("Code"), 55, false, codes});
        c.append({TChampAttribution::EpreuveInterne, QStringLiteral("E.I."), 35, false, false, true, true});
        c.append({TChampAttribution::PasExamen, QStringLiteral("Pas Ex."), 35, false, false, true, true});
        c.append({TChampAttribution::FormationCommune, QStringLiteral("F.C."), 35, false, false, true, true});
    }
    return c;
}

// The position of a label matters, because SaisitValeurAttribution stores it as the row's
// category. Taking the first ten labels keeps positions 0 to 9 unshifted.
QStringList CategoriesAttribution(const TReglagesAttribution &reglages)
{
    // The competence modules have no DASPA label.
    return reglages.daspa ? TypesMatiereClasseDASPA.mid(0, 10) : TypesMatiereClasse;
}

// ---------------------------------------------------------------- editing

std::optional<int> LitNombreEntier(const QString &texte, QString *message)
{
    // Blank text counts as 0, so emptying a cell clears its value. " 12 " gives 12, while "12,5"
    // or a number too large for an int gives no value and fills message if one was passed; on
    // success message is left alone.
    const QString t = texte.trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const int v = t.toInt(&ok);
    if (ok)
        return v;
    if (message)
        *message = QStringLiteral("« %1 » n'est pas un nombre entier : les points, maxima et seuils "
                                  "s'expriment en nombres entiers.")
                       .arg(t);
    return std::nullopt;
}

// Gives the row a subject that no other root course of the list may hold. The address of the row
// is kept in MatieresChoisies, so the row must outlive this call and leave through
// DesattribueMatiere if it is removed.
TSaisieAttribution ChoisitMatiere(TAttributionEtat &etat, TMatieresClasse &matieresClasse,
                                  TMatiereClasse &matiereClasse, TMatiere *matiere)
{
    if (!matiere)
        return {};
    // This has to come before the duplicate test, which would otherwise find the row's own subject
    // and refuse an unchanged choice.
    if (matiereClasse.Matiere == matiere)
        return {true, {}};
    if (matieresClasse.HasMatiereRacine(matiere))
        return {false, QStringLiteral("La matiere est déjà attribuée")};
    matiereClasse.Matiere = matiere;
    matieresClasse.Add(&matiereClasse);
    // A row is noted once however often its subject changes, so the save stamps its report-card
    // lines with a single UPDATE.
    if (!etat.MatieresChoisies.contains(&matiereClasse))
        etat.MatieresChoisies << &matiereClasse;
    return {true, {}};
}

// A null professeur takes the teacher away. Sub-courses are accepted as well, so each can have a
// teacher of its own.
void ChoisitProfesseurCommun(TMatieresClasse &matieresClasse, TMatiereClasse &matiereClasse,
                             TProfesseur *professeur)
{
    matiereClasse.Professeur = professeur;
    matieresClasse.Add(&matiereClasse);
}

TSaisieAttribution SaisitValeurAttribution(TAttributionEtat &etat, TMatieresClasse &matieresClasse,
                                           TMatiereClasse &matiereClasse, TChampAttribution champ,
                                           const QString &texte, const TReglagesAttribution &reglages)
{
    // A sub-course accepts a subject, a teacher and an official code here; hours, points,
    // threshold, CODE_MATIERE and category typed on it are ignored.
    const bool sousCours = matiereClasse.Parent != nullptr;
    QString message;
    // Shared by the whole-number cells. The text is read before the sub-course test, so a wrong
    // number is reported even on a row that would not take it. The target changes only after both
    // tests.
    auto entier = [&](int &cible) -> TSaisieAttribution {
        const std::optional<int> v = LitNombreEntier(texte, &message);
        if (!v)
            return {false, message};
        if (sousCours)
            return {};
        cible = *v;
        matieresClasse.Add(&matiereClasse);
        return {true, {}};
    };
    switch (champ) {
    case TChampAttribution::Matiere: {
        TMatiere *m = nullptr;
        // The label must match exactly and the first match is taken. Unknown text leaves m null,
        // which ChoisitMatiere answers with no change and no message.
        for (int i = 0; etat.Matieres && i < etat.Matieres->Count() && !m; ++i)
            if (etat.Matieres->GetItem(i)->LIBELLE_OFFICIEL == texte)
                m = etat.Matieres->GetItem(i);
        return ChoisitMatiere(etat, matieresClasse, matiereClasse, m);
    }
    case TChampAttribution::Heures: {
        bool ok = false;
        const double h = grillesLitReel(texte, &ok);
        // Unlike the whole-number cells, unreadable or empty hours leave the old value in place
        // without a message.
        if (!ok || sousCours)
            return {};
        matiereClasse.NB_HEURE_MATIERE = h;
        matieresClasse.Add(&matiereClasse);
        return {true, {}};
    }
    case TChampAttribution::Professeur: {
        // Text that matches no full name, even an empty one, changes nothing; clearing the teacher
        // is the work of DesattribueProfesseur.
        for (int i = 0; etat.Professeurs && i < etat.Professeurs->Count(); ++i)
            if (etat.Professeurs->GetItem(i)->GetFullName() == texte) {
                ChoisitProfesseurCommun(matieresClasse, matiereClasse, etat.Professeurs->GetItem(i));
                return {true, {}};
            }
        return {};
    }
    case TChampAttribution::Seuil:
        return entier(matiereClasse.SEUIL);
    case TChampAttribution::CodeMatiere:
        if (sousCours)
            return {};
        matiereClasse.CODE_MATIERE = texte;
        matieresClasse.Add(&matiereClasse);
        return {true, {}};
    case TChampAttribution::Categorie: {
        // The label's position becomes the stored value: the third label gives 2. The settings
        // passed must therefore be those that filled the page's choices, since the labels depend
        // on them. Only the row's category changes; the sub-course creators go on reading the
        // subject's.
        const qsizetype n = CategoriesAttribution(reglages).indexOf(texte);
        if (n < 0 || sousCours)
            return {};
        matiereClasse.TYPE_MATIERE = static_cast<std::uint8_t>(n);
        matieresClasse.Add(&matiereClasse);
        return {true, {}};
    }
    case TChampAttribution::PointsPeriode:
        return entier(matiereClasse.MAX_PERIODE);
    case TChampAttribution::PointsDecembre:
        return entier(matiereClasse.MAX_BILAN);
    case TChampAttribution::PointsJuin:
        return entier(matiereClasse.MAX_BILAN2);
    case TChampAttribution::CodeOfficiel: {
        if (!matiereClasse.Matiere || !etat.Matieres)
            return {};
        // Empty text stores 0, a code that MetAJourSeuilsTroncCommun skips when it sets
        // thresholds.
        const std::optional<int> v = LitNombreEntier(texte, &message);
        if (!v)
            return {false, message};
        // The code is the subject's: every grid using the subject shows it.
        matiereClasse.Matiere->CODE_OFFICIEL = *v;
        // The change belongs to the subject list, so it is marked there and saved with the
        // subjects, not with the class-subject row.
        etat.Matieres->Modify(matiereClasse.Matiere);
        return {true, {}};
    }
    // These three are flags, changed through BasculeDrapeauAttribution; text typed for them has no
    // effect.
    case TChampAttribution::EpreuveInterne:
    case TChampAttribution::PasExamen:
    case TChampAttribution::FormationCommune:
        return {};
    }
    return {};
}

// Flips one flag and returns true only if something changed. A row without a subject is refused,
// and a column that is no flag leaves before Add, so neither gets marked by mistake.
bool BasculeDrapeauAttribution(TMatieresClasse &matieresClasse, TMatiereClasse &matiereClasse,
                               TChampAttribution champ)
{
    if (!matiereClasse.Matiere)
        return false;
    switch (champ) {
    case TChampAttribution::EpreuveInterne:
        matiereClasse.TYPE_EI = !matiereClasse.TYPE_EI;
        break;
    case TChampAttribution::PasExamen:
        matiereClasse.FLG_NOT_EXAM = !matiereClasse.FLG_NOT_EXAM;
        break;
    case TChampAttribution::FormationCommune:
        matiereClasse.FLG_FORMATION_COMMUNE = !matiereClasse.FLG_FORMATION_COMMUNE;
        break;
    default:
        return false;
    }
    matieresClasse.Add(&matiereClasse);
    return true;
}

// ---------------------------------------------------------------- actions

void RemonteMatiere(TMatieresClasse &matieresClasse, TMatiereClasse *matiereClasse)
{
    // A null row, or one the list does not hold, is ignored rather than passed on to MoveUp.
    if (matiereClasse && matieresClasse.Contains(matiereClasse))
        matieresClasse.MoveUp(matiereClasse);
}

void DescendMatiere(TMatieresClasse &matieresClasse, TMatiereClasse *matiereClasse)
{
    if (matiereClasse && matieresClasse.Contains(matiereClasse))
        matieresClasse.MoveDown(matiereClasse);
}

void DesattribueMatiere(TAttributionEtat &etat, TMatieresClasse &matieresClasse,
                        TMatiereClasse *matiereClasse)
{
    if (!matiereClasse || !matieresClasse.Contains(matiereClasse))
        return;
    // A deleted row is freed by the save: the list of chosen subjects must not
    // keep it.
    grillesRetireChoisies(etat, matieresClasse, matiereClasse);
    matieresClasse.Retire(matiereClasse);
}

void DesattribueProfesseur(TMatieresClasse &matieresClasse, TMatiereClasse *matiereClasse)
{
    if (!matiereClasse || !matieresClasse.Contains(matiereClasse))
        return;
    ChoisitProfesseurCommun(matieresClasse, *matiereClasse, nullptr);
}

// Loads the grid's list if needed, then adds the sub-courses that the pupils' CODE_RELIGION calls
// for under the first root course of that category. Without such a course nothing is created. The
// new rows are not put in MatieresChoisies.
QList<TMatiereClasse *> CreeCoursPhilosophiques(TAttributionEtat &etat, TClasse *grille)
{
    TMatieresClasse *liste = etat.MatieresClasse(grille);
    if (!liste || !etat.Matieres)
        return {};
    TMatiereClasse *parent = grillesPremiereRacine(
        *liste, [](const TMatiereClasse *mc) { return grillesCategorie(mc) == kMatiereReligion; });
    return grillesCreeSousCours(etat, *liste, parent,
                                grillesOptions(grille, [](TEleve *e) { return e->GetEtude().CODE_RELIGION; }),
                                [&](const QString &o) { return etat.Matieres->FindReligionParLien(o); });
}

// Works as CreeCoursPhilosophiques does, with the pupil's SEXE_TYPE as the option matched against
// the subjects' link codes.
QList<TMatiereClasse *> CreeCoursFillesGarcons(TAttributionEtat &etat, TClasse *grille)
{
    TMatieresClasse *liste = etat.MatieresClasse(grille);
    if (!liste || !etat.Matieres)
        return {};
    TMatiereClasse *parent = grillesPremiereRacine(
        *liste, [](const TMatiereClasse *mc) { return grillesCategorie(mc) == kMatiereFillesGarcons; });
    return grillesCreeSousCours(etat, *liste, parent,
                                grillesOptions(grille, [](TEleve *e) { return e->GetInfo().SEXE_TYPE; }),
                                [&](const QString &o) { return etat.Matieres->FindFillesGarconsParLien(o); });
}

QList<TMatiereClasse *> CreeCoursLangues(TAttributionEtat &etat, TClasse *grille)
{
    TMatieresClasse *liste = etat.MatieresClasse(grille);
    if (!liste || !etat.Matieres)
        return {};
    QList<TMatiereClasse *> ajoutes;
    // Each pass pairs the root course whose subject has TYPE_SOUSMATIERE n with the pupils'
    // language code of the same rank: for n = 2, CODE_LANGUE_2. A rank without a parent course
    // adds nothing and does not stop the others.
    for (int n = 1; n <= 3; ++n) {
        TMatiereClasse *parent = grillesPremiereRacine(*liste, [n](const TMatiereClasse *mc) {
            // The category is tested first because it also rules out a row without a subject,
            // which the second test would dereference.
            return grillesCategorie(mc) == kMatiereLangue && mc->Matiere->TYPE_SOUSMATIERE == n;
        });
        const QStringList options = grillesOptions(grille, [n](TEleve *e) {
            const tEtudeEleve etude = e->GetEtude();
            return n == 1 ? etude.CODE_LANGUE : n == 2 ? etude.CODE_LANGUE_2 : etude.CODE_LANGUE_3;
        });
        ajoutes << grillesCreeSousCours(etat, *liste, parent, options, [&](const QString &o) {
            // The lookup does not depend on n, and duplicates are sought per parent, so one
            // subject can be proposed under two language courses.
            return etat.Matieres->FindLangueParLien(o);
        });
    }
    return ajoutes;
}

bool CopieAnneePrecedente(TAttributionEtat &etat, TClasse *grille, bool avecProfesseurs,
                          const QString &codeClasseCourt)
{
    TMatieresClasse *liste = etat.MatieresClasse(grille);
    // Copies go only into an empty list, so they never mix with rows already attributed. The
    // previous year is looked up last, once the other tests have passed.
    if (!liste || liste->Count() > 0 || !liste->HasAnneePrecedente(codeClasseCourt))
        return false;
    liste->CopierAnneePrecedente(avecProfesseurs, codeClasseCourt);
    grillesNettoieApresCopie(etat, grille, *liste);
    return true;
}

// No test is made that the source grid holds anything: true means that the copy was run, not that
// rows came in.
bool CopieGrilleAnterieure(TAttributionEtat &etat, TClasse *grille, const QString &codeClasse,
                           const QString &codeGrille, int annee, bool avecProfesseurs)
{
    TMatieresClasse *liste = etat.MatieresClasse(grille);
    if (!liste || liste->Count() > 0)
        return false;
    liste->CopierDepuis(codeClasse, codeGrille, annee, avecProfesseurs);
    grillesNettoieApresCopie(etat, grille, *liste);
    return true;
}

bool CopieGrilleDessus(TAttributionEtat &etat, TClasse *grille)
{
    TMatieresClasse *liste = etat.MatieresClasse(grille);
    const qsizetype at = etat.Grilles.indexOf(grille);
    // Covers both the first grid, which has none above it, and a grid missing from etat.Grilles,
    // for which indexOf gives -1. The grid at index 2 copies from index 1.
    if (!liste || liste->Count() > 0 || at <= 0)
        return false;
    // This loads the list of the grid above if no page had read it, so GrillesChargees counts that
    // grid from then on and the final save includes it.
    TMatieresClasse *dessus = etat.MatieresClasse(etat.Grilles.at(at - 1));
    if (!dessus)
        return false;
    // Unlike the two other copies, this one is not followed by grillesNettoieApresCopie, so the
    // pupils' options play no part here.
    liste->CopierMatieresRacines(*dessus);
    return true;
}
