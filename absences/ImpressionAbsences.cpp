/*
 * Turns what the user chose in an absence grid into what the reports print: an action, a set of
 * pupils or classes, register columns, and period texts. A report's position in the name list is
 * its only link to its action, so the list and the dispatch must change together. The selection
 * functions resolve identifiers and class keys through the school object, and the register and
 * card functions then work on one month or one day. Most read only their arguments, but the
 * variant list and the enrolment list query the database. The card functions look a day up without
 * loading it, whereas the sheet codes extend the loaded range first.
 */
#include "absences/ImpressionAbsences.h"

#include "absences/Class_Absences.h"
#include "core/TBaseClasse.h"
#include "core/base/Collation.h"
#include "core/base/DateRoutines.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <QDate>
#include <QRegularExpression>
#include <algorithm>

// ---------------------------------------------------------------- offer and dispatch

QStringList RapportsImpressionAbsences(TGrilleAbsences grille, bool nouveauRegistre)
{
    const bool nouvelle = grille == TGrilleAbsences::Nouvelle;
    // The position of each name is the index that ActionImpressionAbsences receives, so inserting
    // or moving a name shifts the actions behind it.
    QStringList noms{
        QStringLiteral("Carte d'absence (nouveau modèle)"),
        QStringLiteral("Carte d'absence avec retard (nouveau modèle)"),
        QStringLiteral("Carte d'absence"),
        !nouvelle && nouveauRegistre ? QStringLiteral("Registre de fréquentation (nouveau module)")
                                     : QStringLiteral("Registre de fréquentation"),
        QStringLiteral("Détail des absences"),
        QStringLiteral("Récapitulatif des absences"),
        QStringLiteral("Fiche individuelle d'absentéisme"),
    };
    // This eighth name gets index 7, which the older grid maps to Aucune.
    if (nouvelle)
        noms << QStringLiteral("Registre des élèves inscrits");
    return noms;
}

std::optional<TOffreImpressionAbsences> OffreImpressionAbsences(TGrilleAbsences grille, bool teacherMode,
                                                                int eleveCourant, bool nouveauRegistre)
{
    if (teacherMode || eleveCourant <= 0)
        return std::nullopt;
    TOffreImpressionAbsences offre;
    offre.SelectedId = eleveCourant;
    offre.Reports = RapportsImpressionAbsences(grille, nouveauRegistre);
    return offre;
}

TActionImpressionAbsences ActionImpressionAbsences(TGrilleAbsences grille, int index)
{
    using A = TActionImpressionAbsences;
    const bool nouvelle = grille == TGrilleAbsences::Nouvelle;
    switch (index) {
    case 0:
        return A::Cartes;
    case 1:
        return A::CartesRetards;
    case 2:
        return A::CartePagePrinter;
    case 3:
        return A::Registre;
    case 4:
        return A::DetailPagePrinter;
    case 5:
        // Both grids offer this report under the same name but run different actions for it.
        return nouvelle ? A::Recapitulatif : A::ResumePagePrinter;
    case 6:
        return A::FicheIndividuelle;
    case 7:
        return nouvelle ? A::RegistreInscrits : A::Aucune;
    default:
        return A::Aucune;
    }
}

TRegistreChoisi ChoixRegistre(TGrilleAbsences grille, bool nouveauRegistre, bool variante, bool primaire)
{
    // The order of the tests sets the priority. With the module off, the grid no longer matters,
    // and on the newer grid a school that is both variant and primary gets Variante.
    if (!nouveauRegistre)
        return TRegistreChoisi::PagePrinter;
    if (grille == TGrilleAbsences::Ancienne)
        return TRegistreChoisi::Ancien;
    if (variante)
        return TRegistreChoisi::Variante;
    if (primaire)
        return TRegistreChoisi::Primaire;
    return TRegistreChoisi::General;
}

bool RafraichitApres(TActionImpressionAbsences action, bool nouveauRegistre)
{
    if (action == TActionImpressionAbsences::Aucune)
        return false;
    return action != TActionImpressionAbsences::Registre || !nouveauRegistre;
}

bool EstEcoleVarianteRegistre(const QString &listeFase, const QString &fase, const QString &sourceEleves)
{
    // A blank number is refused before the list is read, and the source must match the text
    // exactly.
    if (sourceEleves != QStringLiteral("Siel (spécialisé)") || fase.trimmed().isEmpty())
        return false;
    static const QRegularExpression separateurs(QStringLiteral("[\\s,;]+"));
    // Whole numbers are compared, not substrings: the list "123; 45" accepts " 45 " after trimming
    // but not "12".
    return listeFase.split(separateurs, Qt::SkipEmptyParts).contains(fase.trimmed());
}

QString ListeEcolesVarianteRegistre()
{
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("select VALEUR from PARAM where CODE_PARAM = :sCode"));
    q.ParamByName(QStringLiteral("sCode")).SetAsString(QString::fromLatin1(kParamVarianteRegistre));
    q.Open();
    // Only the first row is read, and a missing row gives an empty string, which
    // EstEcoleVarianteRegistre then matches to no school.
    return q.Eof() ? QString() : q.Fields(0).AsString().trimmed();
}

QString MessageRegistreSansClasse()
{
    return QStringLiteral(
        "Ce rapport concerne uniquement les classes.\nVeuillez sélectionner une ou plusieurs "
        "classes dans la liste.");
}

// ---------------------------------------------------------------- selection

bool TContexteImpressionAbsences::LibereAbsences(const TEleve *eleve) const
{
    // The grid's current pupil is kept even when it does not belong to the class shown.
    if (!eleve || eleve == EleveGrille)
        return false;
    // Without a class on the grid, a pupil other than the current one can be released. With one,
    // membership is looked up by identifier.
    return !ClasseGrille || !ClasseGrille->GetEleveById(eleve->ELEVE_ID);
}

void CollectSelectedStudents(const TContexteImpressionAbsences &contexte, QList<TEleve *> &liste, int eleveId,
                             const QStringList &classKeys)
{
    if (!contexte.Ecole)
        return;
    // A single pupil is added without the AfficherSortis test, so one who left can still be
    // printed by identifier, and the class keys are then ignored.
    if (eleveId > 0) {
        if (TEleve *eleve = contexte.Ecole->GetEleveById(eleveId))
            liste << eleve;
        return;
    }
    for (const QString &cle : classKeys) {
        // An empty key ends the list, while an unknown key is merely skipped: "A", "", "B" selects
        // class A alone.
        if (cle.isEmpty())
            break;
        TClasse *classe = contexte.Ecole->GetClasseByKey(cle);
        if (!classe)
            continue;
        // Nothing removes duplicates, so a class key given twice adds its pupils twice.
        for (int i = 0; i < classe->NbEleves(); ++i)
            if (TEleve *eleve = classe->GetEleve(i); eleve && (contexte.AfficherSortis || !eleve->FlgSortie))
                liste << eleve;
    }
}

void CollectSelectedClasses(const TEcole &ecole, QList<TClasse *> &liste, const QStringList &classKeys)
{
    liste.clear();
    for (const QString &cle : classKeys) {
        // As for the pupils, an empty key stops the reading and the keys after it are ignored.
        if (cle.isEmpty())
            break;
        if (TClasse *classe = ecole.GetClasseByKey(cle))
            liste << classe;
    }
}

// ---------------------------------------------------------------- register columns

int CountRegisterColumns(int annee, int mois)
{
    const QDate premier(annee, mois, 1);
    int ouvrables = 0, weekend = 0;
    // Qt numbers the days from 1 for Monday to 7 for Sunday, so 6 and above is the weekend.
    for (int d = 0; d < premier.daysInMonth(); ++d)
        (premier.addDays(d).dayOfWeek() >= 6 ? weekend : ouvrables) += 1;
    // The division rounds down. A 31-day month starting on a Sunday has 22 weekdays and 9 weekend
    // days, which gives 22 + 4 = 26, while CountFilledRegisterColumns finds 27 for the same month.
    return ouvrables + weekend / 2;
}

int CountFilledRegisterColumns(int annee, int mois)
{
    const QDate premier(annee, mois, 1);
    int colonnes = 0;
    // Starting at false lets a Sunday on the 1st open its own column. After that, a Sunday
    // following its Saturday adds none.
    bool weekendPrecedent = false;
    for (int d = 0; d < premier.daysInMonth(); ++d) {
        const bool weekend = premier.addDays(d).dayOfWeek() >= 6;
        if (!weekend || !weekendPrecedent)
            ++colonnes;
        weekendPrecedent = weekend;
    }
    return colonnes;
}

namespace {

// Translates a stored code into the printed one. The letter O becomes the digit 0, and a code
// without a rule here is returned unchanged.
QString CodeColonneRegistre(const QString &code)
{
    if (code == QLatin1String("|"))
        return QStringLiteral(".");
    if (code.isEmpty())
        return QStringLiteral("/");
    if (code == QLatin1String("O"))
        return QStringLiteral("0");
    return code;
}

void PoseColonne(TColonnesRegistre &c, int k, const QString &l1, const QString &l2)
{
    // Both lines are padded together so they keep the same length, and any skipped columns become
    // empty strings.
    while (c.Ligne1.size() <= k) {
        c.Ligne1 << QString();
        c.Ligne2 << QString();
    }
    c.Ligne1[k] = l1;
    c.Ligne2[k] = l2;
}

} // namespace

TColonnesRegistre FillRegisterColumns(const TGrilleMoisAbsences *codes, bool enTete, TDateTime dateDuMois,
                                      TDateTime aujourdhui)
{
    // Indexed by dayOfWeek() % 7, which sends Sunday (7) to entry 0.
    static const char16_t *const kJoursCourts[] = {u"Di", u"Lu", u"Ma", u"Me", u"Je", u"Ve", u"Sa"};
    TColonnesRegistre c;
    const QDate mois = dateDuMois.ToDate();
    const QDate premier(mois.year(), mois.month(), 1);
    const QDate limite = aujourdhui.ToDate();
    QStringList numeros;
    int k = 1;
    for (int d = 1; d <= premier.daysInMonth(); ++d) {
        const QDate jour = premier.addDays(d - 1);
        // The month is cut after the current day, so the result may hold fewer columns than
        // CountFilledRegisterColumns announces.
        if (jour > limite)
            break;
        if (jour.dayOfWeek() >= 6) {
            const QString marque = enTete ? QStringLiteral("W") : QStringLiteral("*");
            // Sunday shares the column its Saturday has just filled, so k does not move. A weekend
            // day with no such column before it falls through and gets its own.
            if (c.L1(k - 1) == marque && k > 1)
                continue;
            PoseColonne(c, k, marque, enTete ? QStringLiteral("E") : QString());
            ++k;
            continue;
        }
        if (enTete) {
            PoseColonne(c, k, QString::fromUtf16(kJoursCourts[jour.dayOfWeek() % 7]), QString::number(d));
        } else if (codes) {
            // The code arrays are indexed by the day of the month, starting at 1, not by the
            // column k.
            PoseColonne(c, k, CodeColonneRegistre(codes->CodeMatin[d]),
                        CodeColonneRegistre(codes->CodeApresMidi[d]));
            // Numbers keep the order in which they first appear, and a repeated one is listed
            // once: 3, 3, 5 gives the observation " 3 5", with its leading space.
            for (const QString &n : {codes->NumeroMatin[d], codes->NumeroApresMidi[d]})
                if (!n.isEmpty() && !numeros.contains(n))
                    numeros << n;
        }
        // k also advances when there are no codes, so the weekday keeps a blank place that
        // PoseColonne pads when a later weekend is written.
        ++k;
    }
    for (const QString &n : numeros)
        c.Observation += QLatin1Char(' ') + n;
    return c;
}

// ---------------------------------------------------------------- periods of the cards

TPeriodesAbsentes GetAbsentPeriodSet(TAbsences &absences, int mode, TDateTime date)
{
    TPeriodesAbsentes r;
    TJourAbsence *jour = absences.FindDay(date);
    const TReglesAbsences &regles = absences.Regles();
    if (!jour)
        return r;
    for (int p = 1; p <= regles.periodes; ++p) {
        const THeureAbsence *h = jour->GetItem(p);
        if (!h || h->Type != kAbsent)
            continue;
        const bool valide = h->Justificatif && h->Justificatif->IsValide();
        // Mode 0 also keeps absences whose justification exists but is not valid. Any mode other
        // than 0 or 1 is treated as 2.
        const bool retenue = mode == 0   ? !valide
                             : mode == 1 ? valide && h->Justificatif->Modele->Type == 0
                                         : valide && h->Justificatif->Modele->Type == 1;
        if (retenue)
            r.Periodes.insert(p);
    }
    // An empty range counts as not covered. Otherwise a half-day without periods would be reported
    // as fully absent.
    auto couvre = [&r](int de, int a) {
        if (de > a)
            return false;
        for (int p = de; p <= a; ++p)
            if (!r.Periodes.contains(p))
                return false;
        return true;
    };
    // Completeness must be worked out before periods are removed below. With a morning of 1 to 4
    // and an afternoon of 5 to 8, absences in 1 to 5 set MatinComplet and leave only 5 in the set.
    r.MatinComplet = couvre(1, regles.finMatin);
    r.ApresMidiComplet = couvre(regles.debutApresMidi, regles.periodes);
    r.JourneeComplete = r.MatinComplet && r.ApresMidiComplet;
    if (r.MatinComplet)
        for (int p = 1; p <= regles.finMatin; ++p)
            r.Periodes.remove(p);
    if (r.ApresMidiComplet)
        for (int p = regles.debutApresMidi; p <= regles.periodes; ++p)
            r.Periodes.remove(p);
    return r;
}

// A late arrival whose justification is not valid counts as unjustified. A day that is not loaded
// gives an empty set, as nothing is loaded here.
QSet<int> GetLatePeriodSet(TAbsences &absences, TDateTime date)
{
    QSet<int> r;
    TJourAbsence *jour = absences.FindDay(date);
    if (!jour)
        return r;
    for (int p = 1; p <= absences.Regles().periodes; ++p)
        if (const THeureAbsence *h = jour->GetItem(p);
            h && h->Type == kRetard && !(h->Justificatif && h->Justificatif->IsValide()))
            r.insert(p);
    return r;
}

// Walks the period numbers instead of the set, because a QSet has no order. With a morning of 1 to
// 4 and an afternoon of 5 to 8, the set {6, 2} and half 3 give "2e heure, 6e heure".
QString FormatPeriodSet(const QSet<int> &periodes, int demiJour, const TReglesAbsences &regles)
{
    QString texte;
    auto ajoute = [&texte](int p) {
        if (!texte.isEmpty())
            texte += QStringLiteral(", ");
        texte += QString::number(p) + (p == 1 ? QStringLiteral("re heure") : QStringLiteral("e heure"));
    };
    if (demiJour == 1 || demiJour == 3)
        for (int p = 1; p <= regles.finMatin; ++p)
            if (periodes.contains(p))
                ajoute(p);
    if (demiJour == 2 || demiJour == 3)
        for (int p = regles.debutApresMidi; p <= regles.periodes; ++p)
            if (periodes.contains(p))
                ajoute(p);
    return texte;
}

TCodesJour GetDayCodes(TAbsences &absences, TDateTime date)
{
    TCodesJour r;
    // The date is brought into the loaded range first, so that FindDay can see it.
    absences.ExtendRange(date, date);
    TJourAbsence *jour = absences.FindDay(date);
    if (!jour)
        return r;
    // Codes has 11 places, so periods beyond the 11th are dropped.
    for (int i = 1; i <= std::min(jour->Count(), 11); ++i) {
        const THeureAbsence *h = jour->GetItem(i);
        QString code = QStringLiteral("-");
        // The bare absence and late arrival are tested first, so a justified one prints its
        // model's code instead. A model of type 2 leaves "-".
        if (h && h->Type == kAbsent && !h->Justificatif)
            code = QStringLiteral("O");
        else if (h && h->Type == kRetard && !h->Justificatif)
            code = QStringLiteral("R");
        else if (h && h->Justificatif && h->Justificatif->Modele && h->Justificatif->Modele->Type != 2) {
            code = h->Justificatif->Modele->Code;
            // One remark is kept for the day: that of the last period coded from a model.
            r.Remarque = h->Justificatif->Remarques;
        }
        r.Codes[size_t(i - 1)] = code;
    }
    // A day that exists but holds only "-" is also reported as not found.
    r.Trouve = std::any_of(r.Codes.begin(), r.Codes.end(),
                           [](const QString &c) { return !c.isEmpty() && c != QLatin1String("-"); });
    return r;
}

// ---------------------------------------------------------------- enrolled pupils

QList<TEleve *> ElevesClasseParInscription(TEcole &ecole, const QString &classeCode,
                                           const QString &sousClasse)
{
    TQueryInternal q;
    q.SetRequestLive(false);
    // Grouping with min() gives one row per pupil at the earliest enrolment date, even if the
    // pupil has several study rows in this class.
    q.SQL().Add(QStringLiteral("select ELEVE_ID, min(INSCRIPTION_DATE) from ETUDES"));
    q.SQL().Add(QStringLiteral(" where ANNEE_SCOLAIRE = :iAnneeScolaire"));
    q.SQL().Add(QStringLiteral("   and CLASSE_CODE = :sClasseCode and SOUS_CLASSE = :sSousClasse"));
    q.SQL().Add(QStringLiteral(" group by ELEVE_ID"));
    q.ParamByName(QStringLiteral("iAnneeScolaire")).SetAsInteger(ecole.AnneeScolaire);
    q.ParamByName(QStringLiteral("sClasseCode")).SetAsString(classeCode);
    q.ParamByName(QStringLiteral("sSousClasse")).SetAsString(sousClasse);
    q.Open();
    struct Ligne
    {
        TEleve *eleve;
        TDateTime inscription;
    };
    std::vector<Ligne> lignes;
    for (q.First(); !q.Eof(); q.Next())
        if (TEleve *e = ecole.GetEleveById(q.Fields(0).AsInteger()))
            lignes.push_back({e, DateOnly(q.Fields(1).AsDateTime())});
    // Names sort as the lists of the program do, whatever the server's collation.
    std::stable_sort(lignes.begin(), lignes.end(), [](const Ligne &a, const Ligne &b) {
        if (a.inscription != b.inscription)
            return a.inscription < b.inscription;
        if (const int n = CompareTextLocale(a.eleve->NOM, b.eleve->NOM, Qt::CaseInsensitive))
            return n < 0;
        return CompareTextLocale(a.eleve->PRENOM, b.eleve->PRENOM, Qt::CaseInsensitive) < 0;
    });
    QList<TEleve *> r;
    for (const Ligne &l : lignes)
        r << l.eleve;
    return r;
}
