// The school year's figures for the statistics windows: enrolled and absent
// pupils of a day, marks and success rates, certificates, free pupils.

#include "absences/Class_Absences.h"
#include "core/GlobalRecords.h"
#include "core/TBaseClasse.h"
#include "core/base/DateRoutines.h"
#include "core/base/NumberRoutines.h"
#include "internships/Class_Diplomes.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/EvalNumbers.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>

namespace {

// Collects the pupils in class order into a separate list of pointers, so callers loop over that
// list instead of over the classes. Null entries and pupils with FlgSortie set are dropped here,
// which is why callers dereference the result without a check.
QList<TEleve *> ElevesPresents(const TEcole &ecole)
{
    QList<TEleve *> eleves;
    for (int c = 0; c < ecole.NbClasses(); ++c) {
        TClasse *classe = ecole.GetClasse(c);
        for (int i = 0; i < classe->NbEleves(); ++i)
            if (TEleve *e = classe->GetEleve(i); e && !e->FlgSortie)
                eleves << e;
    }
    return eleves;
}

// The cards go even when a reading raises: the next pupil starts clean.
class TCartesLiberees
{
public:
    // The pupil must be non-null and outlive the guard, because the destructor calls
    // ReleaseBulletins on it without a test.
    explicit TCartesLiberees(TEleve *eleve) : m_eleve(eleve) {}
    ~TCartesLiberees() { m_eleve->ReleaseBulletins(); }
    // Copying is forbidden because two guards on one pupil would release his cards twice, the
    // first time while the other guard's scope may still be reading them.
    TCartesLiberees(const TCartesLiberees &) = delete;
    TCartesLiberees &operator=(const TCartesLiberees &) = delete;

private:
    TEleve *m_eleve;
};

// The period at that rank (from 1) of the pupil's card, in the card's order.
TBulletinElevePeriode *PeriodeDeRang(TEleve *eleve, int rang)
{
    // Rank 1 is index 0, so rank 5 needs at least five periods: a card with four gives null, as
    // does a pupil without a card. The pointer belongs to the card, so use it before the pupil's
    // cards are released.
    TBulletinEleve *carte = eleve->GetBulletin();
    if (!carte)
        return nullptr;
    TBulletinElevePeriodes *periodes = carte->GetPeriodes();
    if (!periodes || periodes->Count() < rang)
        return nullptr;
    return periodes->GetItem(rang - 1);
}

// A window's timer or tab may ask for other figures while the messages are
// processed: the inner call counts without processing them again.
bool g_messagesEnCours = false;

// Does nothing when a call is already in progress or when no application object exists. The flag
// is reset on the exception path too; left set, it would turn each later call into a no-op and the
// windows would stop refreshing during counts.
void TraiteMessages()
{
    if (g_messagesEnCours || !QCoreApplication::instance())
        return;
    g_messagesEnCours = true;
    try {
        QCoreApplication::processEvents();
    } catch (...) {
        g_messagesEnCours = false;
        throw;
    }
    g_messagesEnCours = false;
}

// Three significant digits first, then one decimal: "66,7 %".
QString TauxTexte(int compte, int total)
{
    // `total` must be above zero; GetTauxReussiteMatieres guarantees it by passing counts of
    // subjects with at least one mark. For 1 of 8, 12.5 becomes 125 tenths, split into "12" and
    // "5"; a full score gives 1000 tenths, written with a zero decimal.
    const double arrondi = EvalNumbers::RoundGeneral(double(compte) / double(total) * 100.0, 3);
    const qint64 dixiemes = RoundHalfUp(arrondi * 10.0);
    return QString::number(dixiemes / 10) + QChar(kDecimalSeparator) + QString::number(dixiemes % 10) +
           QStringLiteral(" %");
}

// Completed years on `jour`: the difference in years, less one when the birthday is still to come.
// Born on 16 May 2005, a pupil is 17 on 15 May 2023; born on 15 May 2005, he is 18.
int AgeAu(TDateTime naissance, TDateTime jour)
{
    const QDate n = naissance.ToDate(), j = jour.ToDate();
    int age = j.year() - n.year();
    if (j.month() < n.month() || (j.month() == n.month() && j.day() < n.day()))
        --age;
    return age;
}

} // namespace

int TEcole::GetNbElevesInscrits(TDateTime jour)
{
    // The time is cut off so both bounds fall on midnight. A pupil whose exit is stamped at
    // midnight of that day is no longer counted, and DISTINCT counts a pupil with several study
    // rows once.
    const TDateTime d = DateOnly(jour);
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(
        QStringLiteral("SELECT COUNT(DISTINCT ELEVE_ID) AS NB FROM ETUDES WHERE ANNEE_SCOLAIRE = :iAnnee "
                       "AND INSCRIPTION_DATE < :dLendemain AND (DATE_SORTIE > :dJour OR DATE_SORTIE IS "
                       "NULL)"));
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(AnneeScolaire);
    // A row stamped later in the day is still enrolled that day.
    q.ParamByName(QStringLiteral("dLendemain")).SetAsDateTime(d + 1);
    q.ParamByName(QStringLiteral("dJour")).SetAsDateTime(d);
    q.Open();
    return q.IsEmpty() ? 0 : q.FieldByName(QStringLiteral("NB")).AsInteger();
}

void TEcole::GetAbsencesDuJour(int &nbM, int &nbE, TDateTime jour, int &nbO)
{
    // Works in two stages: the query picks the pupils having a type 1 absence that day, then each
    // pupil's own card decides the code. The three results count pupils, not half-days, and a
    // pupil whose codes are none of M, E or O is left out.
    nbM = nbE = nbO = 0;
    const TDateTime d = DateOnly(jour);
    // The ids are copied out so that the query is gone before the cards are read and messages are
    // processed.
    QList<int> ids;
    {
        TQueryInternal q;
        q.SetRequestLive(false);
        q.SQL().Add(
            QStringLiteral("SELECT DISTINCT ELEVE_ID FROM ") +
            (AnneePassee ? QStringLiteral("ARCHIVES_ABSENCES") : QStringLiteral("ABSENCES")) +
            QStringLiteral(" WHERE DATE_ABS >= :dJour AND DATE_ABS < :dLendemain AND TYPE_ABSENCE = 1 "
                           "ORDER BY ELEVE_ID"));
        q.ParamByName(QStringLiteral("dJour")).SetAsDateTime(d);
        q.ParamByName(QStringLiteral("dLendemain")).SetAsDateTime(d + 1);
        for (q.Open(); !q.Eof(); q.Next())
            ids << q.Fields(0).AsInteger();
    }
    // The card's arrays are indexed by day of the month: for the 15th, element 15 is read.
    const size_t j = static_cast<size_t>(d.Day());
    for (int id : std::as_const(ids)) {
        TEleve *eleve = GetEleveById(id);
        if (!eleve)
            continue;
        // Absences already held by the pupil are dropped first, so the card is filled from a new
        // reading.
        eleve->ReleaseAbsences();
        TGrilleMoisAbsences carte;
        // If filling the card raises, the pupil's absences are released before the exception goes
        // on, so he is not left with a partial reading.
        try {
            eleve->GetAbsences()->FillAbsenceCardMonth(GlobalParams.MERCRED_PM, carte, d, d, d);
        } catch (...) {
            eleve->ReleaseAbsences();
            throw;
        }
        eleve->ReleaseAbsences();
        const QString &matin = carte.CodeMatin[j], &apresMidi = carte.CodeApresMidi[j];
        auto un = [&](const char *code) {
            return matin == QLatin1String(code) || apresMidi == QLatin1String(code);
        };
        // The order sets the priority when the half-days differ: M in the morning and E in the
        // afternoon adds one to nbM and nothing to nbE.
        if (un("M"))
            ++nbM;
        else if (un("E"))
            ++nbE;
        else if (un("O"))
            ++nbO;
        // Released before: what the messages trigger finds no half-read pupil.
        TraiteMessages();
    }
}

void TEcole::GetRepartitionMentions(int matiereId, double &partI, double &partF, double &partB,
                                    double &partTB)
{
    // Covers class "1 D1 1C" alone, in the fourth period of the card. Marks are counted, not
    // pupils, and marks other than I, F, B and TB stay out of the total, so the four shares add up
    // to 100 apart from rounding.
    partI = partF = partB = partTB = 0;
    int nbI = 0, nbF = 0, nbB = 0, nbTB = 0;
    for (TEleve *eleve : ElevesPresents(*this)) {
        if (eleve->CLASSE_CODE != QLatin1String("1 D1 1C"))
            continue;
        // Declared before the card is read, so the cards are released at the end of each turn,
        // including the `continue` for a missing period.
        TCartesLiberees liberees(eleve);
        TBulletinElevePeriode *periode = PeriodeDeRang(eleve, 4);
        if (!periode)
            continue;
        TBulletinEleveMatieres *lignes = periode->GetMatieres();
        for (int i = 0; i < lignes->Count(); ++i) {
            const TBulletinEleveMatiere *ligne = lignes->GetItem(i);
            if (!ligne->MatiereClasse || !ligne->MatiereClasse->Matiere ||
                ligne->MatiereClasse->Matiere->Id != matiereId)
                continue;
            QString cote;
            ligne->GetCoteFormatee(cote);
            if (cote == QLatin1String("I"))
                ++nbI;
            else if (cote == QLatin1String("F"))
                ++nbF;
            else if (cote == QLatin1String("B"))
                ++nbB;
            else if (cote == QLatin1String("TB"))
                ++nbTB;
        }
    }
    const int total = nbI + nbF + nbB + nbTB;
    // Without a counted mark the four shares stay at 0 and the divisions are skipped. With 1 I, 2
    // F, 4 B and 1 TB they become 12.5, 25, 50 and 12.5.
    if (total <= 0)
        return;
    partI = double(nbI) / total * 100.0;
    partF = double(nbF) / total * 100.0;
    partB = double(nbB) / total * 100.0;
    partTB = double(nbTB) / total * 100.0;
}

void TEcole::GetTauxReussiteMatieres(QList<QPair<QString, TMatiere *>> &matieres,
                                     QList<QPair<QString, TMatiere *>> &reussites,
                                     QList<QPair<QString, TMatiere *>> &echecs, const QString &classeCode)
{
    // The three lists are filled in parallel: the same index is the same subject in each, with its
    // label, success rate and failure rate.
    matieres.clear();
    reussites.clear();
    echecs.clear();
    int seuil = 0;
    {
        TQueryInternal q;
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral("SELECT MAX(TOT) AS NB FROM (SELECT MATIEREID, COUNT(MATIEREID) AS TOT "
                                   "FROM MATIERES_CLASSES WHERE "
                                   "ANNEESCOLAIRE = :iAnnee AND TYPE_MATIERE = :sType AND ROOT_MATIERECLASSE "
                                   "IS NULL AND CODEETUDE = "
                                   ":sClasse GROUP BY MATIEREID) TAB"));
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(AnneeScolaire);
        q.ParamByName(QStringLiteral("sType")).SetAsString(QStringLiteral("0"));
        q.ParamByName(QStringLiteral("sClasse")).SetAsString(classeCode);
        q.Open();
        // The threshold is the highest count of rows for one subject, less 2. If that count is 6,
        // subjects with 4 rows or more are kept; if it is 3 or less, each subject with a row
        // passes.
        seuil = (q.IsEmpty() ? 0 : q.Fields(0).AsInteger()) - 2;
    }
    QSet<int> enseignees;
    {
        TQueryInternal q;
        q.SetRequestLive(false);
        q.SQL().Add(
            QStringLiteral("SELECT MATIEREID, COUNT(*) AS NB FROM MATIERES_CLASSES WHERE ANNEESCOLAIRE = "
                           ":iAnnee AND CODEETUDE = :sClasse GROUP BY MATIEREID HAVING COUNT(*) >= "
                           ":iTotal"));
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(AnneeScolaire);
        q.ParamByName(QStringLiteral("sClasse")).SetAsString(classeCode);
        q.ParamByName(QStringLiteral("iTotal")).SetAsInteger(seuil);
        for (q.Open(); !q.Eof(); q.Next())
            enseignees.insert(q.Fields(0).AsInteger());
    }
    // QHash has no defined order, so this list keeps the subjects in the order they are first met
    // on the cards.
    QList<TMatiere *> ordre;
    QHash<TMatiere *, QPair<int, int>> comptes; // successes, failures
    for (TEleve *eleve : ElevesPresents(*this)) {
        if (eleve->CLASSE_CODE != classeCode)
            continue;
        TCartesLiberees liberees(eleve);
        TBulletinElevePeriode *periode = PeriodeDeRang(eleve, 5);
        if (!periode)
            continue;
        TBulletinEleveMatieres *lignes = periode->GetMatieres();
        for (int i = 0; i < lignes->Count(); ++i) {
            const TBulletinEleveMatiere *ligne = lignes->GetItem(i);
            const TMatiereClasse *mc = ligne->MatiereClasse;
            if (!mc || !mc->Matiere || !enseignees.contains(mc->Matiere->Id) || mc->TYPE_MATIERE != 0)
                continue;
            QString cote;
            ligne->GetCoteFormatee(cote);
            // Marks that are not numbers are skipped before the subject gets its entry, so a
            // subject in `ordre` has at least one success or failure.
            if (!EvalNumbers::IsNumber(cote))
                continue;
            if (!comptes.contains(mc->Matiere)) {
                ordre << mc->Matiere;
                comptes.insert(mc->Matiere, {0, 0});
            }
            QPair<int, int> &c = comptes[mc->Matiere];
            if (ligne->IsEchec())
                ++c.second;
            else
                ++c.first;
        }
    }
    for (TMatiere *m : std::as_const(ordre)) {
        // With 3 successes and 1 failure, the rates are computed from 3 of 4 and 1 of 4, that is
        // 75 and 25 percent.
        const auto [s, e] = comptes.value(m);
        matieres.append({m->LIBELLE_OFFICIEL, m});
        reussites.append({TauxTexte(s, s + e), m});
        echecs.append({TauxTexte(e, s + e), m});
    }
}

void TEcole::GetNbCertificatsParAnnee(QStringList &annees, QStringList &nombres)
{
    // Both lists run in parallel, latest year first. A year without a matching row is absent, not
    // shown with 0.
    annees.clear();
    nombres.clear();
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(
        QStringLiteral("SELECT ANNEE_SCOLAIRE, COUNT(*) AS NB FROM ETUDES WHERE TYPE_RESULTAT = :iType "
                       "AND ANNEE_SCOLAIRE IS NOT NULL GROUP BY ANNEE_SCOLAIRE ORDER BY ANNEE_SCOLAIRE "
                       "DESC"));
    q.ParamByName(QStringLiteral("iType")).SetAsInteger(CertificatQualification);
    for (q.Open(); !q.Eof(); q.Next()) {
        const int annee = q.Fields(0).AsInteger();
        // The stored number is the year in which the school year starts: 2022 gives "2022 - 2023".
        annees << QStringLiteral("%1 - %2").arg(annee).arg(annee + 1);
        nombres << QString::number(q.Fields(1).AsInteger());
    }
}

double TEcole::GetTauxReussiteOption(const QString &classeCode, const QString &codeOption,
                                     double &moyenneEpreuves)
{
    // Returns the percentage of the option's pupils who obtained the certificate.
    // `moyenneEpreuves` averages the laureates' own ratios, not pooled tests: with 4 pupils and 2
    // laureates at 3 of 4 and 2 of 2, it is 87.5 and the return value is 50.
    moyenneEpreuves = 0;
    // One query object serves the whole loop: GetResultatsEpreuvesEleve fills and opens it for the
    // first laureate, then merely searches it.
    TQueryInternal epreuves;
    int eleves = 0, laureats = 0;
    double somme = 0;
    for (TEleve *eleve : ElevesPresents(*this)) {
        if (eleve->CLASSE_CODE != classeCode)
            continue;
        QString option;
        GetCodeOptionGrille(classeCode, eleve->GRILLE_CODE, option);
        if (option.compare(codeOption, Qt::CaseInsensitive) != 0)
            continue;
        ++eleves;
        const TDiplome *certificat = eleve->GetDiplomes()->Find(AnneeScolaire, classeCode, eleve->GRILLE_CODE,
                                                                CertificatQualification);
        if (!certificat || certificat->TYPE_RESULTAT != ResultatObtenu)
            continue;
        ++laureats;
        int reussies = 0, echouees = 0;
        GetResultatsEpreuvesEleve(epreuves, classeCode, eleve, reussies, echouees);
        if (reussies + echouees > 0)
            somme += double(reussies) / double(reussies + echouees);
    }
    if (laureats > 0)
        moyenneEpreuves = somme / laureats * 100.0;
    return eleves > 0 ? double(laureats) / eleves * 100.0 : 0.0;
}

void TEcole::GetResultatsEpreuvesEleve(TQuery &requete, const QString &classeCode, const TEleve *eleve,
                                       int &reussies, int &echouees)
{
    reussies = echouees = 0;
    // The SQL and parameters are set on the first call alone, so a query object must be kept for
    // one class and one year; a later call with another `classeCode` would still read the first
    // class.
    if (requete.SQL().Count() == 0) {
        requete.SetRequestLive(false);
        // COUNT ignores NULL, which CASE yields when its test fails. The second CASE yields 0,
        // which is not NULL and is therefore counted.
        requete.SQL().Add(QStringLiteral("SELECT ELEVE_ID, COUNT(CASE WHEN RESULTAT = 1 THEN 1 END) AS "
                                         "TOTREUSSI, COUNT(CASE WHEN RESULTAT = "
                                         "0 THEN 0 END) AS TOTECHOUE FROM EI_ELEVE WHERE EI_CLASSE_ID IN "
                                         "(SELECT EI_CLASSE_ID FROM EI_CLASSE "
                                         "WHERE ANNEE = :iAnnee AND TYPE_EVALUATION = :iType AND CODE_CLASSE "
                                         "= :sClasse) GROUP BY ELEVE_ID"));
        requete.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(AnneeScolaire);
        requete.ParamByName(QStringLiteral("iType")).SetAsInteger(2);
        requete.ParamByName(QStringLiteral("sClasse")).SetAsString(classeCode);
    }
    if (!requete.Active())
        requete.Open();
    // A null pupil still gets the query prepared and opened; he and a pupil without a row both
    // leave the two counts at 0.
    if (!eleve || !requete.Locate(QStringLiteral("ELEVE_ID"), eleve->ELEVE_ID))
        return;
    reussies = requete.FieldByName(QStringLiteral("TOTREUSSI")).AsInteger();
    echouees = requete.FieldByName(QStringLiteral("TOTECHOUE")).AsInteger();
}

int TEcole::GetNbElevesLibres(int &moinsDe18, int &majeurs)
{
    moinsDe18 = majeurs = 0;
    // The limit is 15 May of the school year's second calendar year: 15 May 2023 for 2022. A free
    // date on the limit itself is not counted, and age is taken on that day, not today.
    const TDateTime limite = TDateTime::EncodeDate(AnneeScolaire + 1, 5, 15);
    for (TEleve *eleve : ElevesPresents(*this)) {
        const tEtudeEleve etude = eleve->GetEtude();
        if (etude.DATE_LIBRE.IsZero() || !(DateOnly(etude.DATE_LIBRE) < limite) ||
            !etude.FlgDemandeRecouvrement)
            continue;
        if (AgeAu(eleve->NAISSANCE_DATE, limite) >= 18)
            ++majeurs;
        else
            ++moinsDe18;
    }
    return moinsDe18 + majeurs;
}
