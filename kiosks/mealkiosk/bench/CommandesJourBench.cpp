// The kitchen's day for 300 and 3,000 reservations of one day among a
// month of meals: the day's tree grouped by meal and supplements and the
// document's data with a node a person (document 5).
//
// BM_CommandesJour/reservations, each round the plain side then ours:
// - ours: TCommandesJour::BuildDayOrderTree then DocumentCommande;
// - plain: in one transaction, a prepared QSqlQuery of the day's rows, the
//   groups keyed by type and supplements in a hash, each person's name and
//   class from the year already loaded, persons sorted by name, the same
//   document nodes.
// Counters "ratio" (ours / plain, medians) and "plain_ms"; ours should stay
// within three times the plain side. Both sides must give every
// reservation, in five groups, or the run fails. SQLite, or PostgreSQL when
// QUIO_TEST_PGHOST, QUIO_TEST_PGPORT and QUIO_TEST_PGUSER name a server.

#include "kiosks/mealkiosk/bench/CommandesJourBenchEnv.h"

#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"
#include "tests/support/main/BenchRounds.h"

#include <benchmark/benchmark.h>

namespace {

struct CmdJourBenchNu
{
    explicit CmdJourBenchNu(CmdJourBenchEnv &env) : m_env(env)
    {
        TTypesRepas *types = env.ecole->GetTypesRepas();
        for (int i = 0; i < types->Count(); ++i)
            m_libelles.insert(types->GetItem(i)->Id, types->GetItem(i)->LIBELLE);
        m_q = std::make_unique<QSqlQuery>(DataModule1->DBItm->Connection());
        m_q->setForwardOnly(true);
        QString supplements;
        for (int i = 1; i <= 10; ++i)
            supplements += QStringLiteral(", TYPE_SUPPLEMENT_%1").arg(i);
        m_q->prepare(
            QStringLiteral("SELECT REPAS_ELEVE_ID, ELEVE_ID, PERSONNEL_ID, REPAS_TYPE_ID, FLG_RESERVATION, "
                           "DATE_REPAS%1 FROM REPAS_ELEVE WHERE ANNEE_SCOLAIRE = ? AND DATE_REPAS = ? "
                           "ORDER BY REPAS_TYPE_ID")
                .arg(supplements));
    }

    TDocumentCompte Document()
    {
        struct Groupe
        {
            QString texte;
            QList<std::pair<QString, QString>> personnes;
        };
        QList<Groupe> groupes;
        QHash<QByteArray, int> index;
        QSqlDatabase db = DataModule1->DBItm->Connection();
        db.transaction();
        m_q->addBindValue(kCmdJourBenchAnnee);
        m_q->addBindValue(kCmdJourBenchJour);
        CmdJourBenchExec(*m_q);
        while (m_q->next()) {
            if (m_q->value(4).toInt() != 1)
                continue;
            const int type = m_q->value(3).toInt();
            QByteArray cle = QByteArray::number(type);
            QString texte = m_libelles.value(type);
            for (int i = 0; i < 10; ++i) {
                const int s = m_q->value(6 + i).toInt();
                cle += ';' + QByteArray::number(s);
                if (s)
                    texte += QLatin1Char(' ') + m_libelles.value(s);
            }
            int g = index.value(cle, -1);
            if (g < 0) {
                g = int(groupes.size());
                index.insert(cle, g);
                groupes.append({texte, {}});
            }
            const TEleve *e = m_env.ecole->GetEleveById(m_q->value(1).toInt());
            groupes[g].personnes.append(
                {e ? e->GetNomPrenom() : QString(), e && e->Classe ? e->Classe->GetLibelle() : QString()});
        }
        db.commit();
        TDocumentCompte d;
        for (Groupe &g : groupes) {
            std::stable_sort(g.personnes.begin(), g.personnes.end(), [](const auto &a, const auto &b) {
                return a.first.localeAwareCompare(b.first) < 0;
            });
            TNoeudDocumentCompte &n = d.AjouteEleve(g.texte);
            n.Valeurs << QStringLiteral("REPAS=") + g.texte
                      << QStringLiteral("Quantite=") + QString::number(g.personnes.size()) + QLatin1Char('x')
                      << QStringLiteral("Supplement=");
            for (const auto &[nom, classe] : std::as_const(g.personnes)) {
                TNoeudDocumentCompte &p = n.Ajoute(nom);
                p.Valeurs << QStringLiteral("NomPrenom=") + nom << QStringLiteral("Classe=") + classe;
            }
        }
        return d;
    }

private:
    CmdJourBenchEnv &m_env;
    QHash<int, QString> m_libelles;
    std::unique_ptr<QSqlQuery> m_q;
};

int CmdJourBenchPersonnes(const TDocumentCompte &d)
{
    int n = 0;
    for (const TNoeudDocumentCompte &g : d.Eleves)
        n += int(g.Enfants.size());
    return n;
}

TBenchEnvCache<CmdJourBenchEnv, TdmComposant> g_commandesJour;
bool g_commandesJourFaux = false;

void BM_CommandesJour(benchmark::State &state)
{
    const int eleves = int(state.range(0));
    CmdJourBenchEnv &env = g_commandesJour.Get(eleves);
    CmdJourBenchNu nu(env);
    TCommandesJour jour(*env.ecole);
    jour.NumeroDoc = 5;
    TDocumentCompte nos, nus;
    RunPlainBesideOurs(
        state, eleves, [&] { nus = nu.Document(); },
        [&] {
            jour.BuildDayOrderTree(0, TDateTime());
            nos = jour.DocumentCommande();
        });
    if (nos.Eleves.size() != 5 || nus.Eleves.size() != 5 || CmdJourBenchPersonnes(nos) != eleves ||
        CmdJourBenchPersonnes(nus) != eleves) {
        g_commandesJourFaux = true;
        state.SkipWithError("the day's reservations were not all in their five groups");
    }
}
BENCHMARK(BM_CommandesJour)->Arg(300)->Arg(3000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarksMain(argc, argv, [] { g_commandesJour.Reset(); });
    return g_commandesJourFaux ? 1 : rc;
}
