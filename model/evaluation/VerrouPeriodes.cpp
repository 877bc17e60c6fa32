/*
 * Decides whether marks of a period may be changed, from the OUVERT column that each report-card
 * model keeps per period. Two functions answer questions about that state, and the two Exige
 * functions raise EPeriodeVerrouillee when the period is closed. The Exige functions first ask
 * VerrouPeriodesApplique, so they do nothing when the lock does not concern the current user or
 * while a TCopieProgramme object is alive on the thread. The state is queried again at each call,
 * never cached here.
 */
#include "model/evaluation/VerrouPeriodes.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "platform/TQuery.h"

const QString kMessagePeriodeFermee = QStringLiteral("Aucune période d'encodage n'est dévérrouillée !");
const QString kMessagePeriodeAfficheeVerrouillee = QStringLiteral("La période affichée est verrouillée.");

namespace {
// A counter and not a flag, so that nested TCopieProgramme objects work: the lock returns only
// when the outermost one is destroyed. Being per thread, it does not lift the lock for work on
// other threads.
thread_local int t_copiesProgramme = 0;

// A null argument means the program's main database; raises when that one is not available either.
TDatabase *BaseVerrou(TDatabase *db)
{
    if (db)
        return db;
    if (!DataModule1 || !DataModule1->DBItm)
        throw EDistributor(QStringLiteral("La base de données n'est pas disponible."));
    return DataModule1->DBItm;
}

const QString &TexteOuvert()
{
    static const QString ouvert = QStringLiteral("1");
    return ouvert;
}
} // namespace

// Several periods may be open at once: the descending order makes the highest number win, so with
// 2 and 4 open the answer is 4. Returns -1 when none is open.
int PeriodeOuverteEnBase(int modeleId, TDatabase *db)
{
    TQuery q(BaseVerrou(db));
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT PERIODENUM FROM BULLETIN_MODELE_PERIODE WHERE MODELEID = :iModele AND "
                               "OUVERT = :sOuvert ORDER BY PERIODENUM DESC LIMIT 1"));
    q.ParamByName(QStringLiteral("iModele")).SetAsInteger(modeleId);
    q.ParamByName(QStringLiteral("sOuvert")).SetAsString(TexteOuvert());
    q.Open();
    return q.Eof() ? -1 : q.Fields(0).AsInteger();
}

bool EstPeriodeOuverte(int modeleId, int periodeNum, TDatabase *db)
{
    TQuery q(BaseVerrou(db));
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT OUVERT FROM BULLETIN_MODELE_PERIODE WHERE MODELEID = :iModele AND "
                               "PERIODENUM = :iPeriode"));
    q.ParamByName(QStringLiteral("iModele")).SetAsInteger(modeleId);
    q.ParamByName(QStringLiteral("iPeriode")).SetAsInteger(periodeNum);
    q.Open();
    // A period with no row for this model counts as closed.
    return !q.Eof() && q.Fields(0).AsString() == TexteOuvert();
}

TCopieProgramme::TCopieProgramme()
{
    ++t_copiesProgramme;
}

TCopieProgramme::~TCopieProgramme()
{
    --t_copiesProgramme;
}

bool VerrouPeriodesApplique()
{
    // The lock binds only an open session tied to a teacher (ProfesseurId above 0); other sessions
    // pass freely.
    return CurrentUser.SessionOuverte && CurrentUser.ProfesseurId > 0 && t_copiesProgramme == 0;
}

// Stops at the first evaluation whose period is closed, so call it before writing any of the set.
// An empty set passes.
void ExigeEvaluationsOuvertes(int modeleId, const QSet<int> &evaluationIds, TDatabase *db)
{
    if (!VerrouPeriodesApplique())
        return;
    for (const int id : evaluationIds) {
        TQuery q(BaseVerrou(db));
        q.SetRequestLive(false);
        // The outer join keeps an evaluation whose period has no row in this model, so it reaches
        // the test below instead of passing as an evaluation that is gone.
        q.SQL().Add(QStringLiteral(
            "SELECT e.PERIODE_NUM, p.OUVERT FROM EVALUATION_MATIERE e LEFT JOIN BULLETIN_MODELE_PERIODE p ON "
            "p.MODELEID = :iModele AND p.PERIODENUM = e.PERIODE_NUM WHERE e.EVALUATION_MATIERE_ID = "
            ":iEvaluation"));
        q.ParamByName(QStringLiteral("iModele")).SetAsInteger(modeleId);
        q.ParamByName(QStringLiteral("iEvaluation")).SetAsInteger(id);
        q.Open();
        // An evaluation gone or of the whole year holds no period to lock.
        if (q.Eof() || q.Fields(0).AsInteger() <= 0)
            continue;
        if (q.Fields(1).AsString() != TexteOuvert())
            throw EPeriodeVerrouillee(kMessagePeriodeAfficheeVerrouillee);
    }
}

// One open row among the models attached to the class is enough. A class with no model, or whose
// models lack this period, counts zero and is refused. A period number of 0 or less is not
// checked.
void ExigePeriodeClasseOuverte(int annee, const QString &classeCode, int periodeNum, TDatabase *db)
{
    if (!VerrouPeriodesApplique() || periodeNum <= 0)
        return;
    TQuery q(BaseVerrou(db));
    q.SetRequestLive(false);
    q.SQL().Add(
        QStringLiteral("SELECT COUNT(*) FROM BULLETIN_CLASSE c JOIN BULLETIN_MODELE_PERIODE p ON "
                       "p.MODELEID = c.MODELEID WHERE c.ANNEESCOLAIRE = :iAnnee AND TRIM(c.CODEETUDE) = "
                       ":sClasse AND p.PERIODENUM = :iPeriode AND p.OUVERT = :sOuvert"));
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
    // Trimmed here as the column is in the query, so padding on either side does not make an open
    // class look closed.
    q.ParamByName(QStringLiteral("sClasse")).SetAsString(classeCode.trimmed());
    q.ParamByName(QStringLiteral("iPeriode")).SetAsInteger(periodeNum);
    q.ParamByName(QStringLiteral("sOuvert")).SetAsString(TexteOuvert());
    q.Open();
    if (q.Fields(0).AsInteger() == 0)
        throw EPeriodeVerrouillee(kMessagePeriodeAfficheeVerrouillee);
}
