/*
 * Supplies the figures, texts and pupil lists of the absence statistics and of the letters sent at
 * each absence threshold. A threshold index from 0 to 2 ties the parts together: it selects the
 * bounds, the letters, the Word models and the names searched in the document log. Pupil lists
 * come from the school's global absences as parallel lists of ids and totals, which
 * ElevesDesIdentifiants turns into rows. Half-day ranges run from an included minimum to an
 * excluded maximum. Apart from the document query and the reading of GlobalParams, the functions
 * work on what they are given and keep no state.
 */
#include "absences/StatistiquesAbsences.h"

#include "absences/Class_Absences.h"
#include "absences/Class_AbsencesGlobale.h"
#include "core/GlobalRecords.h"
#include "core/TBaseClasse.h"
#include "core/base/DateRoutines.h"
#include "core/base/NumberRoutines.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_DocumentsEleve.h"
#include "model/student/Class_Eleve.h"

#include <QDate>

namespace {

constexpr int kFamilleLettresAbsence = 11;
// Stands for "no upper limit" on the last threshold, which has no following one to end it.
constexpr int kPlafondSeuils = 999;
// The same for the open-ended conditions of BornesDemiJours.
constexpr int kPlafondDemiJours = 99999;

const char *const kLettreParents = "Lettre aux parents (ou à l'élève si majeur)";
const char *const kLettrePms = "Lettre au PMS";
const char *const kLettreSaj = "Lettre au SAJ (si élève mineur)";
// Shared by the first two thresholds; TexteValeurLettres recognises the PMS letter by it.
const char *const kCodePms = "LTR_PMS_";

} // namespace

// The position in this list is the `indexMois` of BornesMoisStatistiques, so the order must stay
// September to June.
QStringList MoisStatistiques()
{
    return {QStringLiteral("Septembre"), QStringLiteral("Octobre"), QStringLiteral("Novembre"),
            QStringLiteral("Décembre"),  QStringLiteral("Janvier"), QStringLiteral("Février"),
            QStringLiteral("Mars"),      QStringLiteral("Avril"),   QStringLiteral("Mai"),
            QStringLiteral("Juin")};
}

// Both bounds are days of the month, the last one included. An index outside 0 to 9 gives default
// bounds.
TBornesPeriode BornesMoisStatistiques(int indexMois, int anneeScolaire)
{
    if (indexMois < 0 || indexMois > 9)
        return {};
    // Indexes 0 to 3 are September to December of the starting year, 4 to 9 January to June of the
    // next: for 2024, index 5 gives month 2 of 2025, so 1 to 28 February.
    const int mois = indexMois < 4 ? 9 + indexMois : indexMois - 3;
    const int annee = indexMois < 4 ? anneeScolaire : anneeScolaire + 1;
    const QDate premier(annee, mois, 1);
    return {TDateTime::FromDate(premier), TDateTime::FromDate(QDate(annee, mois, premier.daysInMonth()))};
}

// The justified count is derived by subtraction, so the three figures add up whatever rule the
// counters apply. GetAbsences must not return null here.
TTotauxPeriode TotauxPeriodeEleve(TEleve &eleve, TBornesPeriode bornes)
{
    TAbsences &a = *eleve.GetAbsences();
    TTotauxPeriode t;
    t.total = a.CountHalfDaysAbsent(bornes.debut, bornes.fin);
    t.nonJustifies = a.CountHalfDaysUnjustified(bornes.debut, bornes.fin);
    t.justifies = t.total - t.nonJustifies;
    return t;
}

// Yearly counterpart of TotauxPeriodeEleve, with late arrivals added. The initial absences and the
// counter are passed on as they are, not added to the totals here.
TRecapitulatifAnnuel RecapitulatifAnnuelEleve(TEleve &eleve)
{
    TRecapitulatifAnnuel r;
    r.absNonJustifiees = eleve.CountUnjustifiedHalfDays();
    r.absTotal = eleve.CountAbsentHalfDays();
    r.absJustifiees = r.absTotal - r.absNonJustifiees;
    r.retNonJustifies = eleve.CountUnjustifiedLateArrivals();
    r.retTotal = eleve.CountLateArrivals();
    r.retJustifies = r.retTotal - r.retNonJustifies;
    r.absencesInitiales = eleve.GetAbsences()->GetAbsenceInit();
    r.compteurAbs = eleve.GetCompteurAbs();
    return r;
}

// Each threshold ends where the next begins: 10, 20 and 30 give 10 to 20, 20 to 30 and 30 to 999.
// The values are expected in rising order, as nothing sorts them.
QList<TSeuilLettre> SeuilsLettres(int seuil1, int seuil2, int seuil3)
{
    const int valeurs[] = {seuil1, seuil2, seuil3};
    QList<TSeuilLettre> seuils;
    for (int i = 0; i < 3; ++i) {
        TSeuilLettre s;
        s.valeur = valeurs[i];
        s.texte = QString::number(s.valeur) + QStringLiteral(" demi-jours d'absences non justifiées");
        s.minimum = s.valeur;
        s.maximum = i < 2 ? valeurs[i + 1] : kPlafondSeuils;
        seuils << s;
    }
    return seuils;
}

// Reads the settings at each call, so a changed threshold counts from the next call on.
QList<TSeuilLettre> SeuilsLettres()
{
    return SeuilsLettres(GlobalParams.NB_J_LETR1, GlobalParams.NB_J_LETR2, GlobalParams.NB_J_LETR3);
}

// The order matters: RapportsSeuil lists the letters in it and CodesLettresChoisies finds the
// chosen one by its position. Another index gives no letter.
QList<TLettreSeuil> LettresSeuil(int indexSeuil)
{
    const QString parents = QString::fromUtf8(kLettreParents), pms = QString::fromUtf8(kLettrePms);
    switch (indexSeuil) {
    case 0:
        return {{parents, QStringLiteral("LTRABS10")}, {pms, QLatin1String(kCodePms)}};
    case 1:
        return {{parents, QStringLiteral("LTRABS20")},
                {pms, QLatin1String(kCodePms)},
                {QString::fromUtf8(kLettreSaj), QStringLiteral("LTRABS_CAJ")}};
    case 2:
        return {{parents, QStringLiteral("LTRABS30")}};
    default:
        return {};
    }
}

// Subfamilies count from 1 and indexes from 0, so index 0 keeps subfamily 1. The order of
// `modeles` is preserved, and DateDuJournal takes it as priority.
QList<TModeleLettreAbsence> ModelesLettresSeuil(const QList<TModeleLettreAbsence> &modeles, int indexSeuil)
{
    QList<TModeleLettreAbsence> r;
    for (const TModeleLettreAbsence &m : modeles)
        if (m.famille == kFamilleLettresAbsence && !m.obsolete && m.sousFamille == indexSeuil + 1)
            r << m;
    return r;
}

// Entry 0 is the pupil list. With Word models, they follow directly; otherwise entry 1 is all
// letters and the single ones start at 2, the numbering CodesLettresChoisies expects.
QStringList RapportsSeuil(const TSeuilLettre &seuil, int indexSeuil, bool absWord,
                          const QList<TModeleLettreAbsence> &modelesSeuil)
{
    QStringList r{QStringLiteral("Liste des élèves comptabilisant plus de ") + seuil.texte};
    if (absWord) {
        for (const TModeleLettreAbsence &m : modelesSeuil)
            r << m.libelle;
        return r;
    }
    r << QStringLiteral("Toutes les lettres");
    for (const TLettreSeuil &l : LettresSeuil(indexSeuil))
        r << l.libelle;
    return r;
}

// Answers for the list built without Word models. At threshold 0, report 3 is the letter at
// position 1, the PMS one; report 0 selects none.
QStringList CodesLettresChoisies(int indexSeuil, int indexRapport)
{
    const QList<TLettreSeuil> lettres = LettresSeuil(indexSeuil);
    QStringList codes;
    if (indexRapport == 1) {
        for (const TLettreSeuil &l : lettres)
            codes << l.code;
    } else if (indexRapport >= 2 && indexRapport - 2 < lettres.size()) {
        codes << lettres.at(indexRapport - 2).code;
    }
    // Callers get at least five entries, unused ones empty, so they can read fixed positions.
    while (codes.size() < 5)
        codes << QString();
    return codes;
}

// Only the PMS letter carries this value, and only the first two thresholds have that letter; any
// other choice gives an empty text.
QString TexteValeurLettres(int indexSeuil, const QStringList &codes, const QString &valeurLetr1,
                           const QString &valeurLetr2)
{
    if (!codes.contains(QLatin1String(kCodePms)))
        return {};
    if (indexSeuil == 0)
        return valeurLetr1;
    if (indexSeuil == 1)
        return valeurLetr2;
    return {};
}

namespace {

// A logged document as the letter date reads it.
struct TLettreJournal
{
    QString nom;
    int modele = 0;
    TDateTime date;
};

// Built from the threshold's current value, 10 giving "Lettre d'absence 10". Logged names are
// compared exactly, so a letter logged under another value is not found by name.
QString NomLettreSeuil(int indexSeuil, const QList<TSeuilLettre> &seuils)
{
    if (indexSeuil < 0 || indexSeuil >= seuils.size())
        return {};
    return QStringLiteral("Lettre d'absence ") + QString::number(seuils.at(indexSeuil).valeur);
}

// The third threshold has no second letter; DateDuJournal skips the empty name.
QString AutreLettreSeuil(int indexSeuil)
{
    return indexSeuil == 0   ? QStringLiteral("Lettre PMS")
           : indexSeuil == 1 ? QStringLiteral("Lettre CAJ")
                             : QString();
}

// The entries newest first: the first Word model of the threshold found,
// else the threshold's named letter, else the PMS or CAJ one.
QString DateDuJournal(const QList<TLettreJournal> &journal, int indexSeuil,
                      const QList<TModeleLettreAbsence> &modelesSeuil, const QList<TSeuilLettre> &seuils)
{
    const TLettreJournal *trouve = nullptr;
    // The models' order decides before the date: an older letter of the first model wins over a
    // newer one of the second. Within a model the first entry is taken, hence the newest.
    for (const TModeleLettreAbsence &m : modelesSeuil) {
        for (const TLettreJournal &l : journal)
            if (l.modele == m.id) {
                trouve = &l;
                break;
            }
        if (trouve)
            break;
    }
    // Names count only when no model matched, and the threshold's own letter goes before the
    // other. The test for an empty name keeps unnamed documents from matching.
    for (const QString &nom : {NomLettreSeuil(indexSeuil, seuils), AutreLettreSeuil(indexSeuil)}) {
        for (const TLettreJournal &l : journal)
            if (!trouve && !nom.isEmpty() && l.nom == nom)
                trouve = &l;
    }
    // An undated entry, once chosen, gives no date; the search does not go on to an older one.
    if (!trouve || trouve->date.IsZero())
        return {};
    return FormatDateShort(trouve->date);
}

} // namespace

// Copies the pupil's documents in their own order, so they must already be newest first for
// DateDuJournal to find the latest letter.
QString DateCourrierSeuil(TDocumentsEleve &documents, int indexSeuil,
                          const QList<TModeleLettreAbsence> &modelesSeuil, const QList<TSeuilLettre> &seuils)
{
    QList<TLettreJournal> journal;
    for (int i = 0; i < documents.Count(); ++i) {
        const TDocumentEleve *d = documents.GetItem(i);
        journal.append({d->NOM_DOCUMENT, d->MODELE_DOCUMENT_ID, d->DATE_ENVOI});
    }
    return DateDuJournal(journal, indexSeuil, modelesSeuil, seuils);
}

// Does for all pupils of a year in one query what DateCourrierSeuil does for one, through the same
// DateDuJournal. Pupils without a date are absent from the result, so a lookup must allow for a
// missing key.
QHash<int, QString> DatesCourrierSeuil(int anneeScolaire, int indexSeuil,
                                       const QList<TModeleLettreAbsence> &modelesSeuil,
                                       const QList<TSeuilLettre> &seuils)
{
    // Only the rows that can give the date: the models' and the two names.
    QString sql =
        QStringLiteral("SELECT ELEVEID, NOM_DOCUMENT, MODELE_DOCUMENT_ID, DATE_ENVOI FROM DOCUMENT_ELEVE "
                       "WHERE ANNEE_SCOLAIRE = :iAnnee AND (NOM_DOCUMENT = :sNom OR NOM_DOCUMENT = :sAutre");
    // One numbered parameter a model; the loop after the names binds the same iModele0, iModele1
    // and so on. Without models the condition rests on the two names.
    for (qsizetype i = 0; i < modelesSeuil.size(); ++i)
        sql += QStringLiteral(" OR MODELE_DOCUMENT_ID = :iModele%1").arg(i);
    // DateDuJournal needs each pupil's rows newest first; the document id settles letters of the
    // same date.
    sql += QStringLiteral(") ORDER BY ELEVEID, DATE_ENVOI DESC, DOCUMENT_ELEVE_ID DESC");
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(sql);
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(anneeScolaire);
    q.ParamByName(QStringLiteral("sNom")).SetAsString(NomLettreSeuil(indexSeuil, seuils));
    q.ParamByName(QStringLiteral("sAutre")).SetAsString(AutreLettreSeuil(indexSeuil));
    for (qsizetype i = 0; i < modelesSeuil.size(); ++i)
        q.ParamByName(QStringLiteral("iModele%1").arg(i)).SetAsInteger(modelesSeuil.at(i).id);
    QHash<int, QList<TLettreJournal>> parEleve;
    // Fields are read by position, so they must follow the column order of the SELECT.
    for (q.Open(); !q.Eof(); q.Next())
        parEleve[q.Fields(0).AsInteger()].append(
            {q.Fields(1).AsString(), q.Fields(2).AsInteger(), q.Fields(3).AsDateTime()});
    QHash<int, QString> dates;
    for (auto it = parEleve.cbegin(); it != parEleve.cend(); ++it) {
        const QString date = DateDuJournal(it.value(), indexSeuil, modelesSeuil, seuils);
        if (!date.isEmpty())
            dates.insert(it.key(), date);
    }
    return dates;
}

// CritereDemiJours indexes this list with the condition's integer value, so the order must be that
// of TConditionDemiJours.
QStringList TextesConditions()
{
    return {QStringLiteral("est supérieur ou égal à"), QStringLiteral("s'élève à"),
            QStringLiteral("est inférieur à"), QStringLiteral("est supérieur à"),
            QStringLiteral("est situé entre")};
}

// Text that is not a whole number gives `defaut`, which the caller cannot tell from a typed value;
// EntierSaisi makes that difference.
int NombreSaisi(const QString &texte, int defaut)
{
    int n = 0;
    return TryStrToInt(texte.trimmed(), n) ? n : defaut;
}

std::optional<int> EntierSaisi(const QString &texte)
{
    int n = 0;
    if (!TryStrToInt(texte.trimmed(), n))
        return std::nullopt;
    return n;
}

// The maximum is excluded, hence the added ones: "equal to 5" gives 5 to 6, "between 5 and 8"
// gives 5 to 9, "more than 5" starts at 6, and "less than 5" gives 0 to 5. `b` counts only for
// Entre.
TBornesDemiJours BornesDemiJours(TConditionDemiJours condition, int a, int b)
{
    switch (condition) {
    case TConditionDemiJours::SuperieurOuEgal:
        return {a, kPlafondDemiJours};
    case TConditionDemiJours::Egal:
        return {a, a + 1};
    case TConditionDemiJours::Inferieur:
        return {0, a};
    case TConditionDemiJours::Superieur:
        return {a + 1, kPlafondDemiJours};
    case TConditionDemiJours::Entre:
        return {a, b + 1};
    }
    return {};
}

// Ids the school does not know are dropped. Totals are taken at the id's own position, so a
// dropped pupil does not shift those after him; a missing total shows as empty text.
QList<TLigneStatistique> ElevesDesIdentifiants(const TEcole &ecole, const QStringList &ids,
                                               const QStringList &totaux)
{
    QList<TLigneStatistique> r;
    for (qsizetype i = 0; i < ids.size(); ++i)
        if (TEleve *e = ecole.GetEleveById(ids.at(i).toInt()))
            r.append({e, i < totaux.size() ? totaux.at(i) : QString()});
    return r;
}

QList<TLigneStatistique> ElevesSeuil(TEcole &ecole, const TSeuilLettre &seuil)
{
    QStringList ids, totaux;
    ecole.GetAbsencesGlobale()->GetElevesIrreguliers(seuil.minimum, seuil.maximum, ids, totaux);
    return ElevesDesIdentifiants(ecole, ids, totaux);
}

// `bornes` must come with an excluded maximum, as BornesDemiJours makes them.
QList<TLigneStatistique> ElevesDemiJours(TEcole &ecole, TBornesDemiJours bornes, TDateTime du, TDateTime au)
{
    QStringList ids, totaux;
    ecole.GetAbsencesGlobale()->GetElevesIrreguliersPeriode(bornes.minimum, bornes.maximum, ids, totaux, du,
                                                            au);
    return ElevesDesIdentifiants(ecole, ids, totaux);
}

// A past year gives an empty list without asking the global absences.
QList<TLigneStatistique> ElevesHeuresJour(TEcole &ecole, int heures, bool injustifiesSeuls, TDateTime du,
                                          TDateTime au)
{
    if (ecole.AnneePassee)
        return {};
    QStringList ids, nombres;
    ecole.GetAbsencesGlobale()->GetElevesHeuresJour(heures, injustifiesSeuls, ids, nombres, du, au);
    return ElevesDesIdentifiants(ecole, ids, nombres);
}

// Entre with "5" and "8" gives "est situé entre 5 et 8 demi jour(s)". The values are inserted as
// typed, without a check that they are numbers.
QString CritereDemiJours(TConditionDemiJours condition, const QString &a, const QString &b)
{
    QString t = TextesConditions().at(int(condition)) + QLatin1Char(' ') + a + QLatin1Char(' ');
    if (condition == TConditionDemiJours::Entre)
        t += QStringLiteral("et ") + b + QLatin1Char(' ');
    return t + QStringLiteral("demi jour(s)");
}

// Begins with a space so that it can follow another text directly.
QString CritereHeures(const QString &valeur)
{
    return QLatin1Char(' ') + valeur + QStringLiteral(" heure(s)");
}
