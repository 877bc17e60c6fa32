/*
 * Holds the rules behind the wizard's subjects page: it sorts subjects onto tabs and gives them
 * colours, reads an import file, creates the primary school's starting subjects and settles
 * whether a subject may be deleted. What touches grids goes through the shared TAttributionEtat.
 * Creation asks for a grid's list with MatieresClasse, whereas the usage check and the removal use
 * MatieresClasseChargees and pass over a grid that has no list there. SupprimeMatiere repeats none
 * of the checks of MatiereAttribuee, so the two must be called in that order.
 */
#include "organisation/AttributionMatieres.h"

#include "core/base/TextRoutines.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/QUIOCLASSE.h"
#include "organisation/AttributionEtat.h"

#include <QStringList>

const QString kCouleurEvalProgressive = QStringLiteral("#6CB6FF");
const QString kMatiereNomIdentique =
    QStringLiteral("Une matière avec un nom identique existe déjà dans le système");
const QString kMatiereAttribuee = QStringLiteral(
    "Cette matière ne peut être supprimée car celle-ci est attribuée à une ou plusieurs grille.");

// The level is tested first, then the tab. A religion or language subject without CODE_LIEN is an
// ordinary course: it obeys the level and is listed under general courses.
bool MatiereSurOnglet(const TMatiere &matiere, int onglet, bool fondamental)
{
    const bool lien = !matiere.CODE_LIEN.isEmpty();
    // Both conditions are needed: the category alone would also let the parent language or
    // religion courses, which have no code, appear at both levels.
    const bool specifique =
        lien && (matiere.TYPE_MATIERE == kMatiereReligion || matiere.TYPE_MATIERE == kMatiereLangue);
    if (!specifique && matiere.FLG_FONDAMENTAL != fondamental)
        return false;
    switch (onglet) {
    case kOngletCoursGeneraux:
        // A subject of category 0 stays here even with a CODE_LIEN; any other category leaves this
        // tab as soon as it has one.
        return !lien || matiere.TYPE_MATIERE == 0;
    case kOngletCoursPhilosophiques:
        return lien && matiere.TYPE_MATIERE == kMatiereReligion;
    case kOngletCoursLangues:
        return lien && matiere.TYPE_MATIERE == kMatiereLangue;
    default:
        return false;
    }
}

QString CouleurCategorieMatiere(int categorie)
{
    // The index is TYPE_MATIERE, so the order must follow the categories: 6 gives "#FF8000", while
    // 0 and 4 give an empty text, the default colour.
    static const char *const couleurs[] = {"",        "#008000", "#0000FF", "#FF00FF", "",
                                           "#800000", "#FF8000", "#756A95", "#756A95", "#756A95",
                                           "#FF8080", "#8D8D8D", "#8000FF", "#756A95"};
    // Covers negative categories as well as those past the end of the table (14 and above), which
    // fall back to the default colour.
    if (categorie < 0 || categorie >= static_cast<int>(std::size(couleurs)))
        return QString();
    return QString::fromLatin1(couleurs[categorie]);
}

QString CouleurMatiere(const TMatiere &matiere)
{
    return matiere.FLG_EVAL_PROGRESSIVE ? kCouleurEvalProgressive
                                        : CouleurCategorieMatiere(matiere.TYPE_MATIERE);
}

QList<TLigneImportMatiere> LignesImportMatieres(const QByteArray &contenu)
{
    QList<TLigneImportMatiere> lignes;
    const QStringList textes = DecodeImportedText(contenu).split(QLatin1Char('\n'));
    for (int i = 0; i < textes.size(); ++i) {
        // Trimming also removes the carriage return left by Windows line ends, since the text is
        // split on the line feed alone.
        const QString libelle = textes[i].trimmed();
        if (!libelle.isEmpty())
            lignes.append({i + 1, libelle});
    }
    return lignes;
}

// The list is built on the first call and then shared by later ones, so the reference stays valid
// for the whole run.
const QList<TMatiereInitiale> &MatieresInitialesFondamental()
{
    // Grade: position/period maximum in the grids of that grade.
    static const QList<TMatiereInitiale> table = [] {
        struct Def
        {
            const char16_t *libelle;
            int categorie;
            std::initializer_list<TPlaceMatiereInitiale> places;
        };
        // Arguments in order: class code of the grade, position in the grid, maximum for a period.
        // P("P6", 7, 20) puts the subject seventh in the P6 grids with 20 points.
        const auto P = [](const char *code, int pos, int max) {
            return TPlaceMatiereInitiale{QString::fromLatin1(code), pos, max};
        };
        // Each row is a label, its category and its places. A position belongs to one grade, so
        // the same subject may stand elsewhere in another: "Mathématiques : Grandeurs" is sixth in
        // P1 and seventh in P6. When adding a place, check that its position is still free in that
        // grade.
        const Def defs[] = {
            {u"Français : Parler", 0, {P("P1", 1, 30), P("P2", 1, 20), P("P5", 1, 10)}},
            {u"Français : Ecouter", 0, {P("P1", 2, 10), P("P2", 2, 10), P("P5", 2, 10)}},
            {u"Français : Ecouter - Parler", 0, {P("P3", 1, 20), P("P4", 1, 20), P("P6", 1, 20)}},
            {u"Français : Lire",
             0,
             {P("P1", 3, 30), P("P2", 3, 30), P("P3", 2, 20), P("P4", 2, 20), P("P5", 3, 20),
              P("P6", 2, 20)}},
            {u"Français : Ecrire",
             0,
             {P("P1", 4, 10), P("P2", 4, 20), P("P3", 3, 20), P("P4", 3, 20), P("P5", 4, 20),
              P("P6", 3, 20)}},
            {u"Français : Outils - grammaire - vocabulaire - orthographe - conjugaison",
             0,
             {P("P3", 4, 20), P("P4", 4, 20), P("P6", 4, 20)}},
            {u"Mathématiques : Géométrie", 0, {P("P1", 5, 15), P("P2", 5, 20)}},
            {u"Mathématiques : Grandeurs",
             0,
             {P("P1", 6, 15), P("P2", 6, 10), P("P3", 6, 20), P("P4", 6, 20), P("P6", 7, 20)}},
            {u"Mathématiques : Nombres et opérations",
             0,
             {P("P1", 7, 25), P("P2", 7, 20), P("P3", 5, 20), P("P4", 5, 20), P("P6", 6, 20)}},
            {u"Mathématiques : Organisations des données", 0, {P("P1", 8, 5), P("P2", 8, 10)}},
            {u"Mathématiques : Solides et figures", 0, {P("P3", 7, 20), P("P4", 7, 20), P("P6", 8, 20)}},
            {u"Mathématiques : Traitement de données et résolution de problèmes",
             0,
             {P("P3", 8, 20), P("P4", 8, 20), P("P6", 9, 20)}},
            {u"Mathématiques : Des objets de l'espace à la géométrie", 0, {P("P5", 5, 15)}},
            {u"Mathématiques : Des grandeurs à la relation entre variables", 0, {P("P5", 6, 20)}},
            {u"Mathématiques : De l'arithmétique à l'algèbre", 0, {P("P5", 7, 20)}},
            {u"Mathématiques : De l'organisation des données à la statitstique", 0, {P("P5", 8, 5)}},
            {u"Education à la philophie et à la citoyenneté",
             0,
             {P("P1", 9, 10), P("P2", 9, 10), P("P5", 12, 10)}},
            {u"Education culturelle et artistique", 0, {P("P1", 10, 20), P("P2", 10, 20), P("P5", 13, 20)}},
            {u"Education physique à la santé", 0, {P("P1", 11, 20), P("P2", 11, 20), P("P5", 14, 30)}},
            {u"Formation historique, géographique, économique et sociale",
             0,
             {P("P1", 12, 20), P("P2", 12, 20), P("P5", 9, 20)}},
            {u"Formation manuelle, technique et technologique",
             0,
             {P("P1", 13, 10), P("P2", 13, 10), P("P5", 10, 10)}},
            {u"Sciences", 0, {P("P1", 14, 20), P("P2", 14, 20), P("P5", 11, 20)}},
            {u"Morale - Religion - Philosophie et citoyenneté",
             1,
             {P("P1", 15, 10), P("P2", 15, 10), P("P3", 14, 10), P("P4", 14, 10), P("P5", 16, 10),
              P("P6", 15, 10)}},
            {u"Education artistique", 0, {P("P3", 9, 10), P("P4", 9, 10), P("P6", 10, 10)}},
            {u"Education physique", 0, {P("P3", 10, 20), P("P4", 10, 20), P("P6", 11, 20)}},
            {u"Eveil géographique et historique", 0, {P("P3", 11, 20), P("P4", 11, 20), P("P6", 12, 20)}},
            {u"Eveil scientifique et Education par la technologie",
             0,
             {P("P3", 12, 20), P("P4", 12, 20), P("P6", 13, 20)}},
            {u"Philosophie et citoyenneté", 0, {P("P3", 13, 10), P("P4", 13, 10), P("P6", 14, 10)}},
            {u"Langue moderne", 2, {P("P3", 15, 20), P("P4", 15, 20), P("P5", 15, 20), P("P6", 5, 20)}},
        };
        QList<TMatiereInitiale> liste;
        for (const Def &d : defs)
            liste.append(
                {QString::fromUtf16(d.libelle), d.categorie, QList<TPlaceMatiereInitiale>(d.places)});
        return liste;
    }();
    return table;
}

// Each subject is created first and then placed in the grids, so a refusal by `ajoute` leaves the
// earlier subjects complete with their class subjects, and the refused one with none. The count is
// lost in that case, since the exception leaves the function.
int InitialiseMatieresFondamental(TAttributionEtat &etat, const std::function<TMatiere *(TMatiere *)> &ajoute)
{
    int crees = 0;
    for (const TMatiereInitiale &def : MatieresInitialesFondamental()) {
        auto matiere = std::make_unique<TMatiere>();
        matiere->LIBELLE_OFFICIEL = def.libelle;
        matiere->TYPE_MATIERE = def.categorie;
        // A language subject starts as language 1. EleveAdmisDansMatiere reads this number on the
        // parent course to know which of the pupil's language codes to compare.
        matiere->TYPE_SOUSMATIERE = def.categorie == kMatiereLangue ? 1 : 0;
        matiere->FLG_FONDAMENTAL = true;
        // On a refusal the subject is ours still, and the exception goes on.
        TMatiere *m = ajoute(matiere.get());
        // Ownership is given up only once `ajoute` has returned. Releasing earlier would leak the
        // subject on an exception; not releasing would free one that the grids point to.
        matiere.release();
        ++crees;
        for (const TPlaceMatiereInitiale &place : def.places)
            for (TClasse *grille : etat.Grilles) {
                // Several grids may share a class code, and each gets its own class subject; a
                // grade without a grid gets none, though the subject is still created.
                if (grille->ClasseCode != place.classeCode)
                    continue;
                TMatieresClasse *liste = etat.MatieresClasse(grille);
                if (!liste)
                    continue;
                auto *mc = new TMatiereClasse(etat.Professeurs);
                mc->Matiere = m;
                mc->POS = place.pos;
                mc->MAX_PERIODE = place.maxPeriode;
                liste->Add(mc);
            }
    }
    return crees;
}

// Memory is searched before the stored rows, so a course attributed in the wizard and not saved
// yet already counts as a use.
bool MatiereAttribuee(TAttributionEtat &etat, const TMatiere *matiere)
{
    for (const TClasse *grille : etat.Grilles) {
        const TMatieresClasse *liste = etat.MatieresClasseChargees(grille);
        if (!liste)
            continue;
        // A class subject with a Parent is a sub-course and does not block the deletion;
        // SupprimeMatiere drops it from the loaded lists instead.
        for (int i = 0; i < liste->Count(); ++i)
            if (!liste->GetItem(i)->Parent && liste->GetItem(i)->Matiere == matiere)
                return true;
    }
    // A subject without a positive Id has no stored row that could refer to it, so the query is
    // skipped.
    return matiere->Id > 0 && etat.Matieres->IsUtilisee(matiere);
}

// The result is null for a subject that had been saved. Otherwise the caller must keep it alive as
// long as the dropped sub-courses exist.
std::unique_ptr<TMatiere> SupprimeMatiere(TAttributionEtat &etat, TMatiere *matiere)
{
    // Read before Delete, which may change what can still be read from the subject.
    const bool jamaisEnregistree = matiere->Id == -1;
    etat.Matieres->Delete(matiere);
    std::unique_ptr<TMatiere> gardee;
    if (jamaisEnregistree) {
        // The list only lets go of it: deleted all the same for the grids.
        matiere->State = osDeleted;
        gardee.reset(matiere);
    }
    // Must come after the subject is marked deleted, because that mark is how the lists recognise
    // the sub-courses to drop.
    for (const TClasse *grille : etat.Grilles)
        if (TMatieresClasse *liste = etat.MatieresClasseChargees(grille))
            liste->RemoveMatieresSupprimees();
    return gardee;
}
