/*
 * Reads and writes the school's assessment tables: PVE grid entries, learning units with their
 * criteria and indicators, pupils' unit results, PVE ratings and jury results. Each list class
 * gives its SQL in SetSQL, turns rows into objects in LoadItems and puts an object back in
 * WriteItem; the public constructors call Load. TEcole and TEleve create these lists on first
 * demand and keep them in cache slots, so callers share the same objects and pointers. On top of
 * the lists sit the rules that decide which units, certificates and indicators a class, option and
 * year get. Those rules are mostly tables of intervals read by small helpers. Results refer to
 * units by pointer, so they must be looked up with units from the same TListeUAA.
 */
#include "model/evaluation/Class_EvaluationsPVE.h"

#include "core/FieldFlags.h"
#include "core/GlobalRecords.h"
#include "core/SqlValues.h"
#include "model/evaluation/LongueurTexte.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

// ---------------------------------------------------------------- grid

TEvaluationsPVEGrilles::TEvaluationsPVEGrilles()
{
    Load();
}

void TEvaluationsPVEGrilles::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM EVALUATION_PVE_OBG ORDER BY EVALUATION_PVE_OBG_ID");
    KeyField = QStringLiteral("EVALUATION_PVE_OBG_ID");
    CounterName = QStringLiteral("EVALUATION_PVE_OBG");
}

void TEvaluationsPVEGrilles::LoadItems()
{
    // The object joins Items before its fields are filled, so the list already holds it if reading
    // a field throws. The loaders below follow the same order.
    while (!Query->Eof()) {
        auto *e = new TEvaluationPVEGrille;
        Items.append(e);
        e->Id = Query->FieldByName(KeyField).AsInteger();
        e->TYPE_ETUDE = Query->FieldByName(QStringLiteral("TYPE_ETUDE")).AsString();
        e->NUM_OPTION = Query->FieldByName(QStringLiteral("NUM_OPTION")).AsString();
        e->ANNEE_ETUDE = Query->FieldByName(QStringLiteral("ANNEE_ETUDE")).AsInteger();
        e->INDICATEUR_ID = Query->FieldByName(QStringLiteral("INDICATEUR_ID")).AsInteger();
        Query->Next();
    }
}

void TEvaluationsPVEGrilles::WriteItem(int index)
{
    const TEvaluationPVEGrille *e = GetItem(index);
    SetFieldText(Query->FieldByName(QStringLiteral("TYPE_ETUDE")), e->TYPE_ETUDE);
    SetFieldText(Query->FieldByName(QStringLiteral("NUM_OPTION")), e->NUM_OPTION);
    Query->FieldByName(QStringLiteral("ANNEE_ETUDE")).SetAsInteger(e->ANNEE_ETUDE);
    Query->FieldByName(QStringLiteral("INDICATEUR_ID")).SetAsInteger(e->INDICATEUR_ID);
}

// Refuses an entry whose orientation, option and indicator are already in the grid; ANNEE_ETUDE is
// not part of the test, so the same indicator cannot be entered once for year 4 and again for year
// 5. On refusal it returns nullptr and a new entry is destroyed, so the caller must not touch its
// pointer afterwards.
TEvaluationPVEGrille *TEvaluationsPVEGrilles::Add(TEvaluationPVEGrille *entree)
{
    for (int i = 0; i < Items.size(); ++i) {
        const TEvaluationPVEGrille *e = GetItem(i);
        if (e != entree && e->TYPE_ETUDE == entree->TYPE_ETUDE && e->NUM_OPTION == entree->NUM_OPTION &&
            e->INDICATEUR_ID == entree->INDICATEUR_ID) {
            // An entry that already sits in Items belongs to the list, and deleting it here would
            // leave a dangling pointer there. Only an object the list does not hold is destroyed.
            if (!Items.contains(entree))
                delete entree;
            return nullptr;
        }
    }
    return static_cast<TEvaluationPVEGrille *>(TDistributor::Add(entree));
}

// Gives the entries matching both texts exactly, case included. The pointers still belong to the
// grid and stop being valid once an entry is deleted.
void TEvaluationsPVEGrilles::GetListe(const QString &typeEtude, const QString &option,
                                      QList<TEvaluationPVEGrille *> &liste) const
{
    liste.clear();
    for (int i = 0; i < Items.size(); ++i) {
        TEvaluationPVEGrille *e = GetItem(i);
        if (e->TYPE_ETUDE == typeEtude && e->NUM_OPTION == option)
            liste.append(e);
    }
}

// ---------------------------------------------------------------- UAA reference

TUUAsCriteres::TUUAsCriteres()
{
    Load();
}

void TUUAsCriteres::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM UAA_CRITERE ORDER BY UAA_CRITERE_ID");
    KeyField = QStringLiteral("UAA_CRITERE_ID");
    CounterName = QStringLiteral("UAA_CRITERE");
}

void TUUAsCriteres::LoadItems()
{
    while (!Query->Eof()) {
        auto *c = new TUUACritere;
        Items.append(c);
        c->Id = Query->FieldByName(KeyField).AsInteger();
        c->LISTE_UAA_ID = Query->FieldByName(QStringLiteral("LISTE_UAA_ID")).AsInteger();
        c->NUMERO = Query->FieldByName(QStringLiteral("NUMERO")).AsInteger();
        c->LIBELLE = Query->FieldByName(QStringLiteral("LIBELLE")).AsString();
        Query->Next();
    }
}

void TUUAsCriteres::WriteItem(int index)
{
    const TUUACritere *c = GetItem(index);
    Query->FieldByName(QStringLiteral("LISTE_UAA_ID")).SetAsInteger(c->LISTE_UAA_ID);
    Query->FieldByName(QStringLiteral("NUMERO")).SetAsInteger(c->NUMERO);
    SetFieldText(Query->FieldByName(QStringLiteral("LIBELLE")), c->LIBELLE);
}

// Searches the loaded criteria only; it sends no query.
TUUACritere *TUUAsCriteres::FindById(int id) const
{
    return FindItemById<TUUACritere>(Items, id);
}

TUUAsIndicateurs::TUUAsIndicateurs()
{
    Load();
}

void TUUAsIndicateurs::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM INDICATEUR ORDER BY INDICATEUR_ID");
    KeyField = QStringLiteral("INDICATEUR_ID");
    CounterName = QStringLiteral("INDICATEUR");
}

void TUUAsIndicateurs::LoadItems()
{
    while (!Query->Eof()) {
        auto *i = new TUUAIndicateur;
        Items.append(i);
        i->Id = Query->FieldByName(KeyField).AsInteger();
        i->UAA_CRITERE_ID = Query->FieldByName(QStringLiteral("UAA_CRITERE_ID")).AsInteger();
        i->NUMERO = Query->FieldByName(QStringLiteral("NUMERO")).AsString();
        i->LIBELLE = Query->FieldByName(QStringLiteral("LIBELLE")).AsString();
        i->FLG_CUSTOM = FlagIsOne(Query->FieldByName(QStringLiteral("FLG_CUSTOM")));
        Query->Next();
    }
}

// The number of an indicator is text, while that of a criterion is an integer, hence the two
// different setters.
void TUUAsIndicateurs::WriteItem(int index)
{
    const TUUAIndicateur *i = GetItem(index);
    Query->FieldByName(QStringLiteral("UAA_CRITERE_ID")).SetAsInteger(i->UAA_CRITERE_ID);
    SetFieldText(Query->FieldByName(QStringLiteral("NUMERO")), i->NUMERO);
    SetFieldText(Query->FieldByName(QStringLiteral("LIBELLE")), i->LIBELLE);
    SetFlagOneOrNull(Query->FieldByName(QStringLiteral("FLG_CUSTOM")), i->FLG_CUSTOM);
}

TUUAIndicateur *TUUAsIndicateurs::FindById(int id) const
{
    return FindItemById<TUUAIndicateur>(Items, id);
}

// ---------------------------------------------------------------- the year's grid operations

TListeUAA *TEcole::GetListeUAA()
{
    // The argument true makes the year's list load its criteria as well. Without them GetCriteres
    // would find nothing.
    return Cache(TCacheEcole::ListeUAA).GetOrCreate<TListeUAA>([] {
        return std::make_unique<TListeUAA>(true);
    });
}

TEvaluationsPVEGrilles *TEcole::GetEvaluationsPVEGrilles()
{
    return Cache(TCacheEcole::EvaluationsPVEGrilles).GetOrCreate<TEvaluationsPVEGrilles>([] {
        return std::make_unique<TEvaluationsPVEGrilles>();
    });
}

// Turns a pupil's study into the orientation text stored in TYPE_ETUDE of the grid. Types 2 and 3
// decide alone; type 5 depends on the article 45 flag, then on the class code. An empty result
// means that there is no grid for this study, and the three indicator methods below stop on it.
QString TEcole::GetOrientationPVE(const tEtudeEleve &etude)
{
    switch (etude.TYPE_ENSEIGNEMENT) {
    case 2:
        return QStringLiteral("P");
    case 3:
        return QStringLiteral("TQ");
    case 5:
        if (etude.FlgArticle45)
            return QStringLiteral("ALT45");
        // "TQ" is looked at last: a code holding both is "TQ".
        if (etude.CLASSE_CODE.contains(QLatin1String("TQ")))
            return QStringLiteral("TQ");
        // Reached only when the code does not contain "TQ", so a capital P anywhere in it is
        // enough.
        if (etude.CLASSE_CODE.contains(QLatin1Char('P')))
            return QStringLiteral("P");
        return QString();
    default:
        return QString();
    }
}

// Lists the indicators of one criterion that the grid holds for the pupil's orientation and
// option, each with its year as text. The list is emptied first, so a missing orientation, option
// or criterion gives an empty list and not the previous content.
void TEcole::GetIndicateursPVE(const tEtudeEleve &etude, const TUUACritere *critere,
                               QList<QPair<QString, TUUAIndicateur *>> &liste)
{
    liste.clear();
    const QString orientation = GetOrientationPVE(etude);
    if (orientation.isEmpty() || etude.CODE_OPTION_GRP.isEmpty() || !critere)
        return;
    QList<TEvaluationPVEGrille *> entrees;
    GetEvaluationsPVEGrilles()->GetListe(orientation, etude.CODE_OPTION_GRP, entrees);
    TUUAsIndicateurs *indicateurs = GetListeUAA()->GetIndicateurs();
    for (const TEvaluationPVEGrille *e : entrees) {
        TUUAIndicateur *i = indicateurs->FindById(e->INDICATEUR_ID);
        // Grid entries do not name a criterion; it is reached through the indicator. An entry
        // whose indicator is not in the loaded list is passed over.
        if (i && i->UAA_CRITERE_ID == critere->Id)
            liste.append({QString::number(e->ANNEE_ETUDE), i});
    }
    // Years are compared as text, which puts "4" before "456" and "456" before "5". The stable
    // sort keeps entries of the same year in grid order.
    std::stable_sort(liste.begin(), liste.end(), [](const auto &a, const auto &b) {
        return QString::compare(a.first, b.first, Qt::CaseInsensitive) < 0;
    });
}

// Adds one grid entry for each line, in the same pair form that GetIndicateursPVE returns. Lines
// without an indicator are skipped, and an indicator already in the grid for this orientation and
// option is left as it was, with its old year.
void TEcole::AjouteIndicateursPVE(const tEtudeEleve &etude,
                                  const QList<QPair<QString, TUUAIndicateur *>> &liste)
{
    const QString orientation = GetOrientationPVE(etude);
    if (orientation.isEmpty() || etude.CODE_OPTION_GRP.isEmpty())
        return;
    TEvaluationsPVEGrilles *grille = GetEvaluationsPVEGrilles();
    for (const auto &ligne : liste) {
        if (!ligne.second)
            continue;
        bool ok = false;
        const int annee = ligne.first.toInt(&ok);
        auto *e = new TEvaluationPVEGrille;
        e->TYPE_ETUDE = orientation;
        e->NUM_OPTION = etude.CODE_OPTION_GRP;
        // Year text that is not a whole number is stored as 456, the value GetClasseGrillePVE
        // reads as levels 4 to 6. So "5" gives 5, while an empty text gives 456.
        e->ANNEE_ETUDE = ok ? annee : 456;
        e->INDICATEUR_ID = ligne.second->Id;
        // Add may destroy e when it is a duplicate, so e must not be used after this call.
        grille->Add(e);
        grille->Save();
    }
}

void TEcole::SupprimeIndicateurPVE(const tEtudeEleve &etude, const TUUAIndicateur *indicateur)
{
    const QString orientation = GetOrientationPVE(etude);
    if (!indicateur || orientation.isEmpty() || etude.CODE_OPTION_GRP.isEmpty())
        return;
    TEvaluationsPVEGrilles *grille = GetEvaluationsPVEGrilles();
    QList<TEvaluationPVEGrille *> entrees;
    grille->GetListe(orientation, etude.CODE_OPTION_GRP, entrees);
    // The loop runs over the copied list of pointers, so deleting from the grid does not disturb
    // it. Each entry is compared before its own deletion and not read afterwards.
    for (TEvaluationPVEGrille *e : entrees) {
        if (e->INDICATEUR_ID != indicateur->Id)
            continue;
        grille->Delete(e);
        grille->Save();
    }
}

// Finds a class that uses a grid entry by searching the pupils for one whose level, option and
// class code fit. The first pupil that fits supplies both codes; without one the method returns
// false and leaves the two output texts untouched.
bool TEcole::GetClasseGrillePVE(const TEvaluationPVEGrille *entree, QString &classeCode, QString &grilleCode)
{
    if (!entree)
        return false;
    bool trouve = false;
    PourChaqueEleve([&](TEleve &eleve) {
        // Once a pupil is found, the remaining calls return at once, so a later pupil cannot
        // replace the codes. Pupils without a class are skipped because the level is read from it.
        if (trouve || !eleve.Classe)
            return;
        const int niveau = eleve.Classe->Niveau;
        const bool niveauOk =
            entree->ANNEE_ETUDE == 456 ? (niveau >= 4 && niveau <= 6) : niveau == entree->ANNEE_ETUDE;
        if (!niveauOk)
            return;
        const tEtudeEleve etude = eleve.GetEtude();
        // The orientation is searched inside the class code, not compared with the whole of it:
        // "TQ" fits a code that has those letters anywhere.
        if (etude.CODE_OPTION_GRP != entree->NUM_OPTION || !etude.CLASSE_CODE.contains(entree->TYPE_ETUDE))
            return;
        classeCode = etude.CLASSE_CODE;
        grilleCode = etude.GRILLE_CODE;
        trouve = true;
    });
    return trouve;
}

// ---------------------------------------------------------------- learning units

namespace {
QString UaaCol(const char *name)
{
    return QString::fromLatin1(name);
}

constexpr int kAnneeMin = std::numeric_limits<int>::min();
constexpr int kAnneeMax = std::numeric_limits<int>::max();

// Interval with both bounds included. A default one covers the full int range, so {} in a rule
// table means that this value is not restricted.
struct TIntervalleUAA
{
    int min = kAnneeMin;
    int max = kAnneeMax;
    bool Contient(int v) const { return v >= min && v <= max; }
};

// Which class codes an orientation row applies to.
enum class TCodesUAA : std::uint8_t { Tous, Parmi, Hors };

// One row ties a type of teaching and a unit's TYPE_ETUDE to the class codes they hold for. With
// Parmi the code must be one of classes, with Hors it must be none of them, and with Tous classes
// is not considered.
struct TRegleOrientationUAA
{
    int typeEnseignement;
    const char *typeEtude;
    TCodesUAA codes;
    std::array<const char *, 2> classes;
    // The alternating article-45 classes open an option whatever its years.
    bool sansAnneeValidation;
};

// For type 5 several rows can hold for the same class, one for each orientation. With "R D3 P 45"
// the ALT45 row holds because the code is listed and the P row holds because it is not among the
// excluded ones, while the TQ row is ruled out.
constexpr TRegleOrientationUAA kReglesOrientationUAA[] = {
    {2, "P", TCodesUAA::Tous, {}, false},
    {3, "TQ", TCodesUAA::Tous, {}, false},
    {5, "ALT45", TCodesUAA::Parmi, {"R D2 P 45", "R D3 P 45"}, true},
    {5, "P", TCodesUAA::Hors, {"R D2 P 45", nullptr}, false},
    {5, "TQ", TCodesUAA::Hors, {"R D3 P 45", nullptr}, false},
};

// Exact comparison, case and spaces included. Unused places of the array are null and must be
// skipped before a QLatin1String is built from them.
bool CodeParmi(const std::array<const char *, 2> &classes, const QString &codeClasse)
{
    return std::any_of(classes.begin(), classes.end(),
                       [&](const char *c) { return c && codeClasse == QLatin1String(c); });
}

// Returns the first row that fits the unit's orientation, the type of teaching and the class code,
// or nullptr. The pointer leads into the constant table: it stays valid for the whole run and must
// not be deleted.
const TRegleOrientationUAA *RegleOrientationUAA(const QString &typeEtude, int typeEnseignement,
                                                const QString &codeClasse)
{
    for (const TRegleOrientationUAA &r : kReglesOrientationUAA) {
        if (r.typeEnseignement != typeEnseignement || typeEtude != QLatin1String(r.typeEtude))
            continue;
        const bool parmi = CodeParmi(r.classes, codeClasse);
        if (r.codes == TCodesUAA::Tous || (r.codes == TCodesUAA::Parmi && parmi) ||
            (r.codes == TCodesUAA::Hors && !parmi))
            return &r;
    }
    return nullptr;
}

// The year table of option "4131": the first row that holds adds the unit.
enum class TValidation4131 : std::uint8_t { Toute, Pas7, Seul7 };

// A row holds when the year of study, the school year and the unit's ANNEE_DEPART each lie in
// their interval and the validation test passes. Pas7 refuses units whose ANNEE_VALIDATION is
// exactly 7, Seul7 accepts only those.
struct TRegle4131
{
    TIntervalleUAA annee;
    TIntervalleUAA anneeScolaire;
    TIntervalleUAA depart;
    TValidation4131 validation;
};

// Example: year 5 in school year 2024 with a unit of ANNEE_DEPART 2024 fits the first row. Year 6
// in 2025 with a unit of 2022 fails the first two rows and fits the third, unless its
// ANNEE_VALIDATION is 7. Year 7 puts no limit on the school year.
constexpr TRegle4131 kRegles4131[] = {
    {{4, 5}, {2024, kAnneeMax}, {2024, kAnneeMax}, TValidation4131::Toute},
    {{5, 6}, {kAnneeMin, 2023}, {kAnneeMin, 2023}, TValidation4131::Pas7},
    {{6, 6}, {2025, 2025}, {kAnneeMin, 2023}, TValidation4131::Pas7},
    {{7, 7}, {kAnneeMin, kAnneeMax}, {kAnneeMin, 2023}, TValidation4131::Seul7},
};

constexpr const char *kOption4131 = "4131";
constexpr const char *kOptionGenerale = "0001";
constexpr const char *kClasseDfp = "1 DQ DFP 6";
constexpr const char *kOptionDfpTq = "8327";

// The certificates of a year of study, school year and ANNEE_DEPART: the
// "DQ DFP 6" classes (any year of study), and option "4131".
struct TRegleProfilUAA
{
    TIntervalleUAA annee;
    TIntervalleUAA anneeScolaire;
    TIntervalleUAA depart;
};

// ListeProfils accepts both codes, whereas FillListeByTypeEtude and ListeNumerosUAA give special
// treatment to kClasseDfp alone.
constexpr std::array<const char *, 2> kClassesDfp = {"1 DQ DFP 6", "R DQ DFP 6"};

// The school year chooses the generation of units: 2026 takes units with ANNEE_DEPART up to 2023,
// 2027 takes those from 2024 on. Before 2025 no row holds, so these classes get no certificate.
constexpr TRegleProfilUAA kProfilsDfp[] = {
    {{}, {2025, 2026}, {kAnneeMin, 2023}},
    {{}, {2027, kAnneeMax}, {2024, kAnneeMax}},
};

// Here the year of study counts too: only year 6 passes, with units up to 2023 in school year 2025
// and units from 2024 on afterwards.
constexpr TRegleProfilUAA kProfils4131[] = {
    {{6, 6}, {2025, 2025}, {kAnneeMin, 2023}},
    {{6, 6}, {2026, kAnneeMax}, {2024, kAnneeMax}},
};

// True when at least one row accepts the three values together. The table length is deduced from
// the array, so rows can be added without changing this function.
template <std::size_t N>
bool ProfilRetenu(const TRegleProfilUAA (&regles)[N], const TDetailUAA &u, int annee, int anneeScolaire)
{
    return std::any_of(std::begin(regles), std::end(regles), [&](const TRegleProfilUAA &r) {
        return r.annee.Contient(annee) && r.anneeScolaire.Contient(anneeScolaire) &&
               r.depart.Contient(u.ANNEE_DEPART);
    });
}

bool ProfessionnelOuTechnique(const QString &typeEtude)
{
    return typeEtude == QLatin1String("P") || typeEtude == QLatin1String("TQ");
}

// Sorted insertion, case-insensitive; an equal text is kept once, with its
// first object.
void InsereTexteTrie(QStringList &liste, const QString &texte)
{
    // The binary search needs a list already sorted by this same case-insensitive order. Callers
    // start from an empty list and add through this function alone, which keeps that true.
    auto it = std::lower_bound(liste.begin(), liste.end(), texte, [](const QString &a, const QString &t) {
        return QString::compare(a, t, Qt::CaseInsensitive) < 0;
    });
    if (it == liste.end() || QString::compare(*it, texte, Qt::CaseInsensitive) != 0)
        liste.insert(it, texte);
}

// Same insertion for pairs of text and unit. When two units carry the same text, ignoring case,
// the one met first stays and the other does not appear in the list.
void InsereTrie(TListeTextesUAA &liste, const QString &texte, TDetailUAA *unite)
{
    auto it = std::lower_bound(liste.begin(), liste.end(), texte, [](const auto &a, const QString &t) {
        return QString::compare(a.first, t, Qt::CaseInsensitive) < 0;
    });
    if (it != liste.end() && QString::compare(it->first, texte, Qt::CaseInsensitive) == 0)
        return;
    liste.insert(it, {texte, unite});
}
} // namespace

// ANNEE_VALIDATION holds its years as digits side by side, so the test looks for one number inside
// the other as text. With 456 the years 4, 5 and 6 succeed and 7 fails.
bool TDetailUAA::EstValideeEn(int annee) const
{
    return QString::number(ANNEE_VALIDATION).contains(QString::number(annee));
}

// Criteria are loaded only on request, and m_criteres stays null otherwise. Indicators are not
// loaded here in either case; GetIndicateurs does that on first use.
TListeUAA::TListeUAA(bool avecCriteres)
{
    Load();
    if (avecCriteres)
        m_criteres = std::make_unique<TUUAsCriteres>();
}

TListeUAA::~TListeUAA() = default;

// The row order matters beyond display: the lists that keep one unit per text keep the first, and
// ListeNumerosUAA returns units in this order.
void TListeUAA::SetSQL()
{
    // NULL abbreviations first on either server; the key keeps equal rows in
    // one order.
    SelectSQL = QStringLiteral("SELECT * FROM LISTE_UAA ORDER BY NUM_OPTION, NUM_UUA, "
                               "COALESCE(ABREVIATION_UQ, ''), LISTE_UAA_ID");
    KeyField = QStringLiteral("LISTE_UAA_ID");
    CounterName = QStringLiteral("LISTE_UAA");
}

void TListeUAA::LoadItems()
{
    while (!Query->Eof()) {
        auto *u = new TDetailUAA;
        Items.append(u);
        u->Id = Query->FieldByName(KeyField).AsInteger();
        u->TYPE_ETUDE = Query->FieldByName(UaaCol("TYPE_ETUDE")).AsString();
        u->NUM_OPTION = Query->FieldByName(UaaCol("NUM_OPTION")).AsString();
        u->LIBELLE = Query->FieldByName(UaaCol("LIBELLE")).AsString();
        u->NUM_UUA = Query->FieldByName(UaaCol("NUM_UUA")).AsInteger();
        u->PROFIL_FORMATION = Query->FieldByName(UaaCol("PROFIL_FORMATION")).AsString();
        u->ANNEE_VALIDATION = Query->FieldByName(UaaCol("ANNEE_VALIDATION")).AsInteger();
        u->LIBELLE_UQ = Query->FieldByName(UaaCol("LIBELLE_UQ")).AsString();
        u->ABREVIATION_UQ = Query->FieldByName(UaaCol("ABREVIATION_UQ")).AsString();
        u->FLG_INTERNE = FlagIsOne(Query->FieldByName(UaaCol("FLG_INTERNE")));
        u->ANNEE_DEPART = Query->FieldByName(UaaCol("ANNEE_DEPART")).AsInteger();
        u->LIBELLE_UAA = Query->FieldByName(UaaCol("LIBELLE_UAA")).AsString();
        u->LIBELLE_UAA_2 = Query->FieldByName(UaaCol("LIBELLE_UAA_2")).AsString();
        u->CODE_CEPU = Query->FieldByName(UaaCol("CODE_CEPU")).AsString();
        u->NOM_CQ = Query->FieldByName(UaaCol("NOM_CQ")).AsString();
        Query->Next();
    }
}

// ANNEE_DEPART, LIBELLE_UAA, LIBELLE_UAA_2, CODE_CEPU and NOM_CQ are loaded but not written here,
// so a change made to them in memory does not reach the table through this method.
void TListeUAA::WriteItem(int index)
{
    const TDetailUAA *u = GetItem(index);
    SetFieldText(Query->FieldByName(UaaCol("TYPE_ETUDE")), u->TYPE_ETUDE);
    SetFieldText(Query->FieldByName(UaaCol("NUM_OPTION")), u->NUM_OPTION);
    SetFieldText(Query->FieldByName(UaaCol("LIBELLE")), u->LIBELLE);
    Query->FieldByName(UaaCol("NUM_UUA")).SetAsInteger(u->NUM_UUA);
    SetFieldText(Query->FieldByName(UaaCol("PROFIL_FORMATION")), u->PROFIL_FORMATION);
    Query->FieldByName(UaaCol("ANNEE_VALIDATION")).SetAsInteger(u->ANNEE_VALIDATION);
    SetFieldText(Query->FieldByName(UaaCol("LIBELLE_UQ")), u->LIBELLE_UQ);
    SetFieldText(Query->FieldByName(UaaCol("ABREVIATION_UQ")), u->ABREVIATION_UQ);
    SetFlagTextOneOrNull(Query->FieldByName(UaaCol("FLG_INTERNE")), u->FLG_INTERNE);
}

TDetailUAA *TListeUAA::FindById(int id) const
{
    return FindItemById<TDetailUAA>(Items, id);
}

// Asks the database whether a result is recorded for the unit, whichever pupil it belongs to, and
// runs a new query at each call. A null unit counts as not used.
bool TListeUAA::IsUtilisee(const TDetailUAA *unite) const
{
    if (!unite)
        return false;
    TQuery q(Query->Database());
    q.SetRequestLive(false);
    // A NULL RESULTAT does not satisfy the comparison in SQL, so rows with NULL and rows with an
    // empty text are both left out.
    q.SQL().Add(QStringLiteral("SELECT 1 FROM ELEVE_UAA WHERE LISTE_UAA_ID = :iUnite AND RESULTAT <> ''"));
    q.ParamByName(QStringLiteral("iUnite")).SetAsInteger(unite->Id);
    q.Open();
    return !q.Eof();
}

// The option's label is repeated on its units; the first one found supplies it. An unknown option
// gives an empty text.
QString TListeUAA::GetLibelleOption(const QString &option) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->NUM_OPTION == option)
            return GetItem(i)->LIBELLE;
    return QString();
}

bool TListeUAA::PasseOrientation(const QString &typeEtude, int typeEnseignement, const QString &codeClasse)
{
    return RegleOrientationUAA(typeEtude, typeEnseignement, codeClasse) != nullptr;
}

// Applies the year table of option "4131" to one unit. A row that fails on its intervals or on its
// validation test does not end the search; the next one is still tried.
bool TListeUAA::Regle4131(const TDetailUAA &unite, int annee, int anneeScolaire)
{
    for (const TRegle4131 &r : kRegles4131) {
        if (!r.annee.Contient(annee) || !r.anneeScolaire.Contient(anneeScolaire) ||
            !r.depart.Contient(unite.ANNEE_DEPART))
            continue;
        if ((r.validation == TValidation4131::Pas7 && unite.ANNEE_VALIDATION == 7) ||
            (r.validation == TValidation4131::Seul7 && unite.ANNEE_VALIDATION != 7))
            continue;
        return true;
    }
    return false;
}

// Fills the list with the units offered to a class, sorted by label with one unit per label, and
// returns their number. Internal units are dropped only when sansInternes is set.
int TListeUAA::FillListeByTypeEtude(int typeEnseignement, const QString &codeClasse, bool sansInternes,
                                    TListeTextesUAA &liste) const
{
    liste.clear();
    const bool dfp = codeClasse == QLatin1String(kClasseDfp);
    for (int i = 0; i < Count(); ++i) {
        TDetailUAA *u = GetItem(i);
        if (sansInternes && u->FLG_INTERNE)
            continue;
        // For "1 DQ DFP 6" the unit's orientation need not match the type of teaching: with type 3
        // both P and TQ units are offered. Other classes go through the orientation table.
        const bool offerte =
            dfp ? ProfessionnelOuTechnique(u->TYPE_ETUDE) && (typeEnseignement == 2 || typeEnseignement == 3)
                : PasseOrientation(u->TYPE_ETUDE, typeEnseignement, codeClasse);
        if (offerte)
            InsereTrie(liste, u->LIBELLE, u);
    }
    return static_cast<int>(liste.size());
}

// Collects the distinct certificate names (NOM_CQ) of an option, sorted. Which rule chooses the
// units depends on the case: the DFP classes use kProfilsDfp, option "4131" uses kProfils4131, and
// the rest use the orientation table, where neither year plays a part.
int TListeUAA::ListeProfils(const QString &option, int typeEnseignement, int annee, int anneeScolaire,
                            const QString &codeClasse, QStringList &liste) const
{
    liste.clear();
    const bool dfp = CodeParmi(kClassesDfp, codeClasse);
    const bool option4131 = option == QLatin1String(kOption4131);
    for (int i = 0; i < Count(); ++i) {
        const TDetailUAA *u = GetItem(i);
        if (u->NUM_OPTION != option || u->FLG_INTERNE)
            continue;
        if (dfp) {
            // Their certificate is listed even when blank.
            if (ProfessionnelOuTechnique(u->TYPE_ETUDE) &&
                ProfilRetenu(kProfilsDfp, *u, annee, anneeScolaire))
                InsereTexteTrie(liste, u->NOM_CQ);
            continue;
        }
        // The trimmed text serves only for this test; the name goes into the list as stored. Blank
        // names and "//" are left out.
        const QString cq = u->NOM_CQ.trimmed();
        if (cq.isEmpty() || cq == QLatin1String("//"))
            continue;
        const bool retenu = option4131 ? ProfilRetenu(kProfils4131, *u, annee, anneeScolaire)
                                       : PasseOrientation(u->TYPE_ETUDE, typeEnseignement, codeClasse);
        if (retenu)
            InsereTexteTrie(liste, u->NOM_CQ);
    }
    return static_cast<int>(liste.size());
}

// Works in two passes. The first finds whether the option is open, meaning that a non-internal
// unit of the right orientation has started and is validated in this year. The second lists the
// non-internal units if it is open and the internal ones if it is not. Units come back in list
// order with their number as text, and equal numbers are all kept.
int TListeUAA::ListeNumerosUAA(int typeEnseignement, int annee, int anneeScolaire, const QString &codeClasse,
                               const QString &option, TListeTextesUAA &liste) const
{
    liste.clear();
    // For option "8327" in class "1 DQ DFP 6" the type of teaching is replaced by 3, so that its
    // TQ units pass the orientation table. Both passes must use t and not the parameter.
    int t = typeEnseignement;
    if (codeClasse == QLatin1String(kClasseDfp) && option == QLatin1String(kOptionDfpTq))
        t = 3;
    bool ouverte = false;
    for (int i = 0; i < Count() && !ouverte; ++i) {
        const TDetailUAA *u = GetItem(i);
        if (u->NUM_OPTION != option || u->FLG_INTERNE || u->ANNEE_DEPART > anneeScolaire)
            continue;
        const TRegleOrientationUAA *r = RegleOrientationUAA(u->TYPE_ETUDE, t, codeClasse);
        // For ALT45 rows the year of study is not looked at: one started unit is enough to open
        // the option.
        ouverte = r && (r->sansAnneeValidation || u->EstValideeEn(annee));
    }
    const bool option4131 = option == QLatin1String(kOption4131);
    for (int i = 0; i < Count(); ++i) {
        TDetailUAA *u = GetItem(i);
        // Keeps a unit when its internal flag differs from ouverte: an open option shows
        // non-internal units, a closed one shows internal units.
        if (u->NUM_OPTION != option || u->FLG_INTERNE == ouverte)
            continue;
        // Once option "4131" is open, the year table replaces the orientation test. When it is
        // closed, its internal units go through the orientation table like those of other options.
        const bool ajoute = ouverte && option4131 ? Regle4131(*u, annee, anneeScolaire)
                                                  : PasseOrientation(u->TYPE_ETUDE, t, codeClasse);
        if (ajoute)
            liste.append({QString::number(u->NUM_UUA), u});
    }
    return static_cast<int>(liste.size());
}

// Lists an option's units by label without regard to orientation. As in ListeNumerosUAA,
// non-internal units are listed if the option is open for the year and internal ones otherwise. If
// "4131" is open but its year table accepts no unit, the list stays empty and does not fall back
// on internal units.
int TListeUAA::ListeUAAsOption(const QString &option, int annee, int anneeCefa, int anneeScolaire,
                               TListeTextesUAA &liste) const
{
    liste.clear();
    // School year 0 means no filter: each unit of the option is taken, internal or not.
    if (anneeScolaire == 0) {
        for (int i = 0; i < Count(); ++i)
            if (GetItem(i)->NUM_OPTION == option)
                liste.append({GetItem(i)->LIBELLE, GetItem(i)});
        if (!liste.isEmpty())
            return static_cast<int>(liste.size());
    }
    // A positive anneeCefa replaces the year of study when deciding whether the option is open,
    // but the "4131" table still receives annee. With annee 5 and anneeCefa 6, the opening test
    // looks for 6 and the table for 5.
    const int anneeValidee = anneeCefa > 0 ? anneeCefa : annee;
    bool ouverte = false;
    for (int i = 0; i < Count() && !ouverte; ++i) {
        const TDetailUAA *u = GetItem(i);
        ouverte = u->NUM_OPTION == option && !u->FLG_INTERNE && u->ANNEE_DEPART <= anneeScolaire &&
                  u->EstValideeEn(anneeValidee);
    }
    const bool option4131 = option == QLatin1String(kOption4131);
    if (ouverte) {
        for (int i = 0; i < Count(); ++i) {
            TDetailUAA *u = GetItem(i);
            if (u->NUM_OPTION == option && !u->FLG_INTERNE &&
                (!option4131 || Regle4131(*u, annee, anneeScolaire)))
                liste.append({u->LIBELLE, u});
        }
    }
    if (!ouverte && liste.isEmpty()) {
        for (int i = 0; i < Count(); ++i) {
            TDetailUAA *u = GetItem(i);
            if (u->NUM_OPTION == option && u->FLG_INTERNE)
                liste.append({u->LIBELLE, u});
        }
    }
    return static_cast<int>(liste.size());
}

// Returns 0 with an empty list for a null unit, and also when this TListeUAA was built without its
// criteria.
int TListeUAA::GetCriteres(const TDetailUAA *unite, QList<TUUACritere *> &liste) const
{
    liste.clear();
    if (!unite || !m_criteres)
        return 0;
    for (int i = 0; i < m_criteres->Count(); ++i)
        if (m_criteres->GetItem(i)->LISTE_UAA_ID == unite->Id)
            liste.append(m_criteres->GetItem(i));
    return static_cast<int>(liste.size());
}

// The general criteria hang on the first unit of option "0001"; further units of that option are
// not consulted. Without such a unit the list is emptied here, since GetCriteres is not called to
// do it.
int TListeUAA::GetCriteresGeneraux(QList<TUUACritere *> &liste) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->NUM_OPTION == QLatin1String(kOptionGenerale))
            return GetCriteres(GetItem(i), liste);
    liste.clear();
    return 0;
}

// Loads the indicators at the first call and then returns the same object, which stays the
// property of this list. Callers must not delete it or keep it longer than the list.
TUUAsIndicateurs *TListeUAA::GetIndicateurs()
{
    if (!m_indicateurs)
        m_indicateurs = std::make_unique<TUUAsIndicateurs>();
    return m_indicateurs.get();
}

int TListeUAA::GetIndicateursCritere(const TUUACritere *critere, QList<TUUAIndicateur *> &liste)
{
    liste.clear();
    if (!critere)
        return 0;
    TUUAsIndicateurs *indicateurs = GetIndicateurs();
    for (int i = 0; i < indicateurs->Count(); ++i)
        if (indicateurs->GetItem(i)->UAA_CRITERE_ID == critere->Id)
            liste.append(indicateurs->GetItem(i));
    return static_cast<int>(liste.size());
}

// Compares labels in upper case, within one criterion. For a null criterion there is nothing to
// compare with and the answer is false, so AjouteIndicateur tests for null itself.
bool TListeUAA::ExisteIndicateur(const TUUACritere *critere, const QString &libelle)
{
    QList<TUUAIndicateur *> indicateurs;
    GetIndicateursCritere(critere, indicateurs);
    const QString cherche = libelle.toUpper();
    return std::any_of(indicateurs.begin(), indicateurs.end(),
                       [&](const TUUAIndicateur *i) { return i->LIBELLE.toUpper() == cherche; });
}

void TListeUAA::AjouteIndicateur(const TUUACritere *critere, const QString &libelle,
                                 TUUAIndicateur *indicateur)
{
    // A refused indicator given by the caller stays the caller's.
    if (!critere || ExisteIndicateur(critere, libelle))
        return;
    // An indicator passed in is reused, but its criterion, number, label and custom flag are
    // overwritten below. Once added it belongs to the list of indicators.
    if (!indicateur)
        indicateur = new TUUAIndicateur;
    indicateur->UAA_CRITERE_ID = critere->Id;
    indicateur->NUMERO.clear();
    indicateur->LIBELLE = libelle;
    indicateur->FLG_CUSTOM = true;
    TUUAsIndicateurs *indicateurs = GetIndicateurs();
    indicateurs->Add(indicateur);
    indicateurs->Save();
}

// ---------------------------------------------------------------- a pupil's unit results

TEleveUAAs::TEleveUAAs(int eleveId, TListeUAA *listeUAA) : EleveId(eleveId), ListeUAA(listeUAA)
{
    Load();
}

void TEleveUAAs::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM ELEVE_UAA WHERE ELEVE_ID = :iEleve ORDER BY ELEVE_UAA_ID");
    KeyField = QStringLiteral("ELEVE_UAA_ID");
    CounterName = QStringLiteral("ELEVE_UAA");
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iEleve")).SetAsInteger(EleveId);
}

// Builds one result from the current row of the query it is given, so that LoadItems and Precharge
// read rows in the same way.
void TEleveUAAs::AjouteLigne(TQuery &q)
{
    auto *r = new TEleveUAA;
    Items.append(r);
    // The key column is named in full and not through KeyField, which SetSQL fills in: a list
    // built by Precharge does not call Load.
    r->Id = q.FieldByName(QStringLiteral("ELEVE_UAA_ID")).AsInteger();
    r->LISTE_UAA_ID = q.FieldByName(UaaCol("LISTE_UAA_ID")).AsInteger();
    // Unite stays null when there is no unit list or the unit is not in it; the stored id is kept,
    // so the row can still be written back.
    r->Unite = ListeUAA ? ListeUAA->FindById(r->LISTE_UAA_ID) : nullptr;
    r->ANNEE_VALIDATION = q.FieldByName(UaaCol("ANNEE_VALIDATION")).AsInteger();
    r->PERIODE = q.FieldByName(UaaCol("PERIODE")).AsInteger();
    r->RESULTAT = q.FieldByName(UaaCol("RESULTAT")).AsString();
    r->ANNEE_SCOLAIRE = q.FieldByName(UaaCol("ANNEE_SCOLAIRE")).AsInteger();
    r->FLG_ANNEE_COMPLEMENTAIRE = FlagIsOne(q.FieldByName(UaaCol("FLG_ANNEE_COMPLEMENTAIRE")));
}

void TEleveUAAs::LoadItems()
{
    while (!Query->Eof()) {
        AjouteLigne(*Query);
        Query->Next();
    }
}

// Builds an empty list without calling Load; Precharge fills it afterwards from a query shared by
// several pupils.
TEleveUAAs::TEleveUAAs(TPrecharge, int eleveId, TListeUAA *listeUAA)
    : TDistributor(true), EleveId(eleveId), ListeUAA(listeUAA)
{
}

// Reads the results of many pupils with few queries and places them in the slot that GetUAAs uses,
// so that a later GetUAAs finds its list ready. Null pupils, repeated ones and those whose slot is
// already filled are left out, which also keeps loaded lists and their unsaved changes.
void TEleveUAAs::Precharge(const QList<TEleve *> &eleves)
{
    constexpr int kParLecture = 256;
    QList<TEleve *> aLire;
    for (TEleve *e : eleves)
        if (e && e->Cache.Slot(TCacheEleve::UAAs).IsEmpty() && !aLire.contains(e))
            aLire << e;
    static const TListeEntiersSql places(QStringLiteral("e"), kParLecture);
    // Pupils are read in groups of 256: 600 pupils take three queries, for 256, 256 and 88 of
    // them.
    for (qsizetype debut = 0; debut < aLire.size(); debut += kParLecture) {
        const QList<TEleve *> lot = aLire.mid(debut, kParLecture);
        QHash<int, TEleveUAAs *> parEleve;
        for (TEleve *e : lot) {
            TListeUAA *liste = e->Ecole ? e->Ecole->GetListeUAA() : nullptr;
            // The empty list is put in the cache before the read. A pupil without a row thus has
            // an empty list and causes no query later. The cache owns the lists; parEleve only
            // points to them while the rows are handed out.
            parEleve.insert(e->ELEVE_ID, e->Cache.Slot(TCacheEleve::UAAs)
                                             .Put(std::unique_ptr<TEleveUAAs>(
                                                 new TEleveUAAs(TPrecharge{}, e->ELEVE_ID, liste))));
        }
        TQueryInternal q;
        q.SetRequestLive(false);
        // Sorting on the key gives each pupil the same row order as the single read in SetSQL,
        // although the rows of several pupils are mixed.
        q.SQL().Add(QStringLiteral("SELECT * FROM ELEVE_UAA WHERE ELEVE_ID IN (") + places.Places() +
                    QStringLiteral(") ORDER BY ELEVE_UAA_ID"));
        places.Lie(q, lot.size(), [&lot](int i) { return lot[i]->ELEVE_ID; });
        q.Open();
        for (; !q.Eof(); q.Next())
            if (TEleveUAAs *liste = parEleve.value(q.FieldByName(UaaCol("ELEVE_ID")).AsInteger()))
                liste->AjouteLigne(q);
    }
}

void TEleveUAAs::WriteItem(int index)
{
    TEleveUAA *r = GetItem(index);
    // The pointer wins over the stored id, so changing Unite is enough to move a result to another
    // unit. Without a unit the id that was loaded is written back.
    if (r->Unite)
        r->LISTE_UAA_ID = r->Unite->Id;
    // The cut is made on the object itself, so memory and table hold the same text after the
    // write.
    r->RESULTAT = CoupeCaracteres(r->RESULTAT, TEleveUAA::kLongueurResultat);
    Query->FieldByName(UaaCol("ELEVE_ID")).SetAsInteger(EleveId);
    Query->FieldByName(UaaCol("LISTE_UAA_ID")).SetAsInteger(r->LISTE_UAA_ID);
    Query->FieldByName(UaaCol("ANNEE_VALIDATION")).SetAsInteger(r->ANNEE_VALIDATION);
    Query->FieldByName(UaaCol("PERIODE")).SetAsInteger(r->PERIODE);
    SetFieldText(Query->FieldByName(UaaCol("RESULTAT")), r->RESULTAT);
    Query->FieldByName(UaaCol("ANNEE_SCOLAIRE")).SetAsInteger(r->ANNEE_SCOLAIRE);
    SetFlagOneOrNull(Query->FieldByName(UaaCol("FLG_ANNEE_COMPLEMENTAIRE")), r->FLG_ANNEE_COMPLEMENTAIRE);
}

// Units are compared by address: the unit must come from the list given to the constructor, as a
// copy with the same Id would not match. Passing nullptr finds a result whose unit is unknown.
TEleveUAA *TEleveUAAs::Find(const TDetailUAA *unite, int anneeValidation, int periode,
                            bool complementaire) const
{
    for (int i = 0; i < Count(); ++i) {
        TEleveUAA *r = GetItem(i);
        if (r->Unite == unite && r->ANNEE_VALIDATION == anneeValidation && r->PERIODE == periode &&
            r->FLG_ANNEE_COMPLEMENTAIRE == complementaire)
            return r;
    }
    return nullptr;
}

// Tells whether a result with some text exists for that year, whatever the unit or period. A text
// made of spaces counts as none.
bool TEleveUAAs::HasResultat(int anneeValidation, bool complementaire) const
{
    for (int i = 0; i < Count(); ++i) {
        const TEleveUAA *r = GetItem(i);
        if (r->ANNEE_VALIDATION == anneeValidation && r->FLG_ANNEE_COMPLEMENTAIRE == complementaire &&
            !r->RESULTAT.trimmed().isEmpty())
            return true;
    }
    return false;
}

// Combines the results of a unit over its periods. One "V" decides at once, whatever its position;
// otherwise one "NV" gives "NV", and other texts give an empty result. So "NV" in period 1 and "V"
// in period 2 give "V".
QString TEleveUAAs::GetResultat(const TDetailUAA *unite, int anneeValidation, bool complementaire) const
{
    bool nonValidee = false;
    for (int i = 0; i < Count(); ++i) {
        const TEleveUAA *r = GetItem(i);
        if (r->Unite != unite || r->ANNEE_VALIDATION != anneeValidation ||
            r->FLG_ANNEE_COMPLEMENTAIRE != complementaire)
            continue;
        const QString resultat = r->RESULTAT.trimmed();
        if (resultat == QLatin1String("V"))
            return resultat;
        nonValidee = nonValidee || resultat == QLatin1String("NV");
    }
    return nonValidee ? QStringLiteral("NV") : QString();
}

QString TEleveUAAs::ListeUAAsTexte(bool avecProfil) const
{
    // Sorted on the two-digit number, written without it: a label's own
    // "01" stays.
    struct TLigne
    {
        QString cle;
        QString texte;
    };
    QList<TLigne> lignes;
    // Equal keys, ignoring case, give one line, that of the first result met. A unit with results
    // in several periods is therefore written once.
    auto ajoute = [&](const QString &cle, const QString &texte) {
        const bool present = std::any_of(lignes.begin(), lignes.end(), [&](const TLigne &l) {
            return QString::compare(l.cle, cle, Qt::CaseInsensitive) == 0;
        });
        if (!present)
            lignes.append({cle, texte});
    };
    QString profil;
    for (int i = 0; i < Count(); ++i) {
        const TEleveUAA *r = GetItem(i);
        if (!r->Unite || r->RESULTAT.trimmed().isEmpty())
            continue;
        const TDetailUAA *u = r->Unite;
        // Without avecProfil profil stays empty but its surrounding spaces remain, so the text has
        // two spaces before the colon. That does not affect the sort, as the lines are built
        // alike.
        if (avecProfil)
            profil = u->PROFIL_FORMATION;
        // A unit with LIBELLE_UQ is represented by that label alone, so several units sharing it
        // make a single line.
        if (!u->LIBELLE_UQ.trimmed().isEmpty()) {
            ajoute(u->LIBELLE_UQ, u->LIBELLE_UQ);
            continue;
        }
        const QString libelle = u->GetLibelleUAA();
        if (libelle.isEmpty())
            continue;
        const QString suite = QStringLiteral(" ") + profil + QStringLiteral(" : ") + libelle;
        // The key pads the number to two digits: unit 3 sorts as "UAA 03" before "UAA 10", while
        // its visible text reads "UAA 3". Without the padding "10" would come before "3".
        ajoute(QStringLiteral("UAA ") + QString::number(u->NUM_UUA).rightJustified(2, QLatin1Char('0')) +
                   suite,
               QStringLiteral("UAA ") + QString::number(u->NUM_UUA) + suite);
    }
    std::stable_sort(lignes.begin(), lignes.end(), [](const TLigne &a, const TLigne &b) {
        return QString::compare(a.cle, b.cle, Qt::CaseInsensitive) < 0;
    });
    // Each line ends with a carriage return and line feed, the last one included. No result gives
    // an empty text.
    QString texte;
    for (const TLigne &l : lignes)
        texte += l.texte + QStringLiteral("\r\n");
    return texte;
}

// Returns the pupil's results, read at the first call unless Precharge has already filled the
// slot. A pupil without a school gets results whose Unite is null.
TEleveUAAs *TEleve::GetUAAs()
{
    return Cache.Slot(TCacheEleve::UAAs).GetOrCreate<TEleveUAAs>([this] {
        return std::make_unique<TEleveUAAs>(ELEVE_ID, Ecole ? Ecole->GetListeUAA() : nullptr);
    });
}

// ---------------------------------------------------------------- company-pathway ratings

namespace {
// A rating's time as stored: 0 is the zero date, which the platform exchange
// reads as "never"; NULL reads as 0.
TDateTime LitDatePVE(const TField &field)
{
    return field.IsNull() ? TDateTime() : field.AsDateTime();
}
} // namespace

TEvaluationsPVEEleve::TEvaluationsPVEEleve(int eleveId) : EleveId(eleveId)
{
    Load();
}

// Second mode of the list: it covers ratings of different pupils chosen by modification date.
// m_tous and m_depuis must be set before Load because SetSQL picks its query from them; EleveId is
// 0 and takes no part in the selection.
TEvaluationsPVEEleve::TEvaluationsPVEEleve(TTousModifies tous)
    : TDistributor(true), EleveId(0), m_tous(true), m_depuis(DateOnly(tous.depuis))
{
    Load();
}

void TEvaluationsPVEEleve::SetSQL()
{
    KeyField = QStringLiteral("EVALUATION_PVE_ELEVE_ID");
    CounterName = QStringLiteral("EVALUATION_PVE_ELEVE");
    if (!m_tous) {
        SelectSQL = QStringLiteral("SELECT * FROM EVALUATION_PVE_ELEVE WHERE ELEVE_ID = :iEleve "
                                   "ORDER BY EVALUATION_PVE_ELEVE_ID");
        Query->SQL().SetText(SelectSQL);
        Query->ParamByName(QStringLiteral("iEleve")).SetAsInteger(EleveId);
        return;
    }
    // One recent date among the three is enough to select a row. A NULL date does not satisfy the
    // comparison, so it cannot select a row by itself. The named parameter appears three times and
    // is bound once.
    SelectSQL = QStringLiteral("SELECT * FROM EVALUATION_PVE_ELEVE WHERE DATE_MODIF_ELEVE >= :dDepuis OR "
                               "DATE_MODIF_ECOLE >= :dDepuis OR DATE_MODIF_ENTREPRISE >= :dDepuis "
                               "ORDER BY EVALUATION_PVE_ELEVE_ID");
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("dDepuis")).SetAsDateTime(m_depuis);
}

void TEvaluationsPVEEleve::LoadItems()
{
    while (!Query->Eof()) {
        auto *e = new TEvaluationPVEEleve;
        Items.append(e);
        e->Id = Query->FieldByName(KeyField).AsInteger();
        e->ELEVE_ID = Query->FieldByName(UaaCol("ELEVE_ID")).AsInteger();
        e->TYPE_ETUDE = Query->FieldByName(UaaCol("TYPE_ETUDE")).AsString();
        e->NUM_OPTION = Query->FieldByName(UaaCol("NUM_OPTION")).AsString();
        e->ANNEE_SCOLAIRE = Query->FieldByName(UaaCol("ANNEE_SCOLAIRE")).AsInteger();
        e->PERIODE = Query->FieldByName(UaaCol("PERIODE")).AsInteger();
        e->INDICATEUR_ID = Query->FieldByName(UaaCol("INDICATEUR_ID")).AsInteger();
        e->RESULTAT_ELEVE = Query->FieldByName(UaaCol("RESULTAT_ELEVE")).AsString();
        e->RESULTAT_ECOLE = Query->FieldByName(UaaCol("RESULTAT_ECOLE")).AsString();
        e->RESULTAT_ENTREPRISE = Query->FieldByName(UaaCol("RESULTAT_ENTREPRISE")).AsString();
        e->DATE_MODIF_ELEVE = LitDatePVE(Query->FieldByName(UaaCol("DATE_MODIF_ELEVE")));
        e->DATE_MODIF_ECOLE = LitDatePVE(Query->FieldByName(UaaCol("DATE_MODIF_ECOLE")));
        e->DATE_MODIF_ENTREPRISE = LitDatePVE(Query->FieldByName(UaaCol("DATE_MODIF_ENTREPRISE")));
        Query->Next();
    }
}

void TEvaluationsPVEEleve::WriteItem(int index)
{
    TEvaluationPVEEleve *e = GetItem(index);
    // A pupil's list stamps its own id on the row, so new ratings need not carry one. In the other
    // mode each rating keeps the id it was loaded with, since EleveId is 0 there.
    if (!m_tous)
        e->ELEVE_ID = EleveId;
    // Going through pointers lets the three texts be shortened in place, so the objects match what
    // is written.
    for (QString *resultat : {&e->RESULTAT_ELEVE, &e->RESULTAT_ECOLE, &e->RESULTAT_ENTREPRISE})
        *resultat = CoupeCaracteres(*resultat, TEvaluationPVEEleve::kLongueurResultat);
    Query->FieldByName(UaaCol("ELEVE_ID")).SetAsInteger(e->ELEVE_ID);
    SetFieldText(Query->FieldByName(UaaCol("TYPE_ETUDE")), e->TYPE_ETUDE);
    SetFieldText(Query->FieldByName(UaaCol("NUM_OPTION")), e->NUM_OPTION);
    Query->FieldByName(UaaCol("ANNEE_SCOLAIRE")).SetAsInteger(e->ANNEE_SCOLAIRE);
    Query->FieldByName(UaaCol("PERIODE")).SetAsInteger(e->PERIODE);
    Query->FieldByName(UaaCol("INDICATEUR_ID")).SetAsInteger(e->INDICATEUR_ID);
    SetFieldText(Query->FieldByName(UaaCol("RESULTAT_ELEVE")), e->RESULTAT_ELEVE);
    SetFieldText(Query->FieldByName(UaaCol("RESULTAT_ECOLE")), e->RESULTAT_ECOLE);
    SetFieldText(Query->FieldByName(UaaCol("RESULTAT_ENTREPRISE")), e->RESULTAT_ENTREPRISE);
    // With their seconds; 0 stays the zero date.
    Query->FieldByName(UaaCol("DATE_MODIF_ELEVE")).SetAsDateTime(e->DATE_MODIF_ELEVE);
    Query->FieldByName(UaaCol("DATE_MODIF_ECOLE")).SetAsDateTime(e->DATE_MODIF_ECOLE);
    Query->FieldByName(UaaCol("DATE_MODIF_ENTREPRISE")).SetAsDateTime(e->DATE_MODIF_ENTREPRISE);
}

// The five values together identify a rating; the first one that has them all is returned, or
// nullptr. The pupil is not compared, so in a list covering several pupils the result could belong
// to any of them.
TEvaluationPVEEleve *TEvaluationsPVEEleve::Find(const QString &typeEtude, const QString &option,
                                                int indicateurId, int periode, int anneeScolaire) const
{
    for (int i = 0; i < Count(); ++i) {
        TEvaluationPVEEleve *e = GetItem(i);
        if (e->TYPE_ETUDE == typeEtude && e->NUM_OPTION == option && e->INDICATEUR_ID == indicateurId &&
            e->PERIODE == periode && e->ANNEE_SCOLAIRE == anneeScolaire)
            return e;
    }
    return nullptr;
}

// Takes the limit from GlobalParams.SYNCH_PVE at the moment of construction; changing the setting
// later does not alter a list already built.
TAllEvaluationsPVEEleveByDateModif::TAllEvaluationsPVEEleveByDateModif()
    : TAllEvaluationsPVEEleveByDateModif(GlobalParams.SYNCH_PVE)
{
}

TAllEvaluationsPVEEleveByDateModif::TAllEvaluationsPVEEleveByDateModif(TDateTime depuis)
    : TEvaluationsPVEEleve(TTousModifies{depuis})
{
}

// ---------------------------------------------------------------- jury results

TResultatsPVE::TResultatsPVE(int anneeScolaire) : AnneeScolaire(anneeScolaire)
{
    Load();
}

void TResultatsPVE::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM EVALUATION_PVE_RESULTAT WHERE ANNEE_SCOLAIRE = :iAnnee "
                               "ORDER BY EVALUATION_PVE_RESULTAT_ID");
    KeyField = QStringLiteral("EVALUATION_PVE_RESULTAT_ID");
    CounterName = QStringLiteral("EVALUATION_PVE_RESULTAT");
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iAnnee")).SetAsInteger(AnneeScolaire);
}

void TResultatsPVE::LoadItems()
{
    while (!Query->Eof()) {
        auto *r = new TResultatPVE;
        Items.append(r);
        r->Id = Query->FieldByName(KeyField).AsInteger();
        r->ELEVE_ID = Query->FieldByName(UaaCol("ELEVE_ID")).AsInteger();
        r->NUMERO_OBG = Query->FieldByName(UaaCol("NUMERO_OBG")).AsString();
        r->TYPE_RESULTAT_PROD_ECRIT = Query->FieldByName(UaaCol("TYPE_RESULTAT_PROD_ECRIT")).AsInteger();
        r->TYPE_RESULTAT_PROD_ORALE = Query->FieldByName(UaaCol("TYPE_RESULTAT_PROD_ORALE")).AsInteger();
        r->SUJET_EVALUATION = Query->FieldByName(UaaCol("SUJET_EVALUATION")).AsString();
        r->COMMENTAIRE_JURY = Query->FieldByName(UaaCol("COMMENTAIRE_JURY")).AsString();
        Query->Next();
    }
}

void TResultatsPVE::WriteItem(int index)
{
    // The subject is shortened in the object as well as in the row. The jury's comment is written
    // at its full length.
    TResultatPVE *r = GetItem(index);
    r->SUJET_EVALUATION = CoupeCaracteres(r->SUJET_EVALUATION, TResultatPVE::kLongueurSujet);
    Query->FieldByName(UaaCol("ELEVE_ID")).SetAsInteger(r->ELEVE_ID);
    // The school year comes from the list and not from the result, so a result saved through this
    // list always lands in the year the list was opened for.
    Query->FieldByName(UaaCol("ANNEE_SCOLAIRE")).SetAsInteger(AnneeScolaire);
    SetFieldText(Query->FieldByName(UaaCol("NUMERO_OBG")), r->NUMERO_OBG);
    Query->FieldByName(UaaCol("TYPE_RESULTAT_PROD_ECRIT")).SetAsInteger(r->TYPE_RESULTAT_PROD_ECRIT);
    Query->FieldByName(UaaCol("TYPE_RESULTAT_PROD_ORALE")).SetAsInteger(r->TYPE_RESULTAT_PROD_ORALE);
    SetFieldText(Query->FieldByName(UaaCol("SUJET_EVALUATION")), r->SUJET_EVALUATION);
    SetFieldText(Query->FieldByName(UaaCol("COMMENTAIRE_JURY")), r->COMMENTAIRE_JURY);
}

// Returns the first result of the pupil in the list's year, or nullptr if there is none.
TResultatPVE *TResultatsPVE::FindByEleve(int eleveId) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->ELEVE_ID == eleveId)
            return GetItem(i);
    return nullptr;
}

// ---------------------------------------------------------------- the year's and the pupil's lists

TEvaluationsPVEEleve *TEleve::GetEvaluationsPVE()
{
    return Cache.Slot(TCacheEleve::EvaluationsPVE).GetOrCreate<TEvaluationsPVEEleve>([this] {
        return std::make_unique<TEvaluationsPVEEleve>(ELEVE_ID);
    });
}

// The list is kept in the cache, so its date limit is the one in force at the first call until the
// slot is emptied.
TAllEvaluationsPVEEleveByDateModif *TEcole::GetEvaluationsPVEModifiees()
{
    return Cache(TCacheEcole::EvaluationsPVEModifiees).GetOrCreate<TAllEvaluationsPVEEleveByDateModif>([] {
        return std::make_unique<TAllEvaluationsPVEEleveByDateModif>();
    });
}

TResultatsPVE *TEcole::GetResultatsPVE()
{
    return Cache(TCacheEcole::ResultatsPVE).GetOrCreate<TResultatsPVE>([this] {
        return std::make_unique<TResultatsPVE>(AnneeScolaire);
    });
}

// Copies the indicators and grid entries into plain values, so the result can be used without
// reaching into the cached lists. The lists are loaded here if they were not yet.
TInstantanePVE InstantanePVE(TEcole &ecole)
{
    TInstantanePVE copie;
    TUUAsIndicateurs *indicateurs = ecole.GetListeUAA()->GetIndicateurs();
    copie.Indicateurs.reserve(indicateurs->Count());
    for (int i = 0; i < indicateurs->Count(); ++i) {
        const TUUAIndicateur *ind = indicateurs->GetItem(i);
        // The values are matched to the fields by position, so this order must follow the field
        // order of the copied type.
        copie.Indicateurs.append({ind->Id, ind->UAA_CRITERE_ID, ind->NUMERO, ind->LIBELLE, ind->FLG_CUSTOM});
    }
    TEvaluationsPVEGrilles *grille = ecole.GetEvaluationsPVEGrilles();
    copie.Grille.reserve(grille->Count());
    for (int i = 0; i < grille->Count(); ++i) {
        const TEvaluationPVEGrille *e = grille->GetItem(i);
        TGrillePVECopie ligne{e->Id, e->TYPE_ETUDE, e->NUM_OPTION, e->ANNEE_ETUDE, e->INDICATEUR_ID};
        // Each grid entry runs a search over the pupils, so the cost grows with entries times
        // pupils. When no class is found ClasseTrouvee is false and the two codes keep their
        // initial values.
        ligne.ClasseTrouvee = ecole.GetClasseGrillePVE(e, ligne.CLASSE_CODE, ligne.GRILLE_CODE);
        copie.Grille.append(std::move(ligne));
    }
    return copie;
}
