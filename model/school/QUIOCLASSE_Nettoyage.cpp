// The year's clean-ups of the teacher assignments and of the pupils' group
// rows. Each removed assignment is copied first to its technical table; the
// deletion then takes only rows that have their copy, so a row written by
// another workstation between the two statements is never lost uncopied.

#include "core/Database.h"
#include "core/TBaseClasse.h"
#include "model/school/EcritureEleves.h"
#include "model/school/NettoyageAnnee.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/TQuery.h"

namespace {

std::function<void(const char *)> &NettoyageHook()
{
    static std::function<void(const char *)> hook;
    return hook;
}

const char *const kColonnesAttribution = "MATIERESCLASSESPROF_ID, MATIERESCLASSEID, PROFESSEUR_ID";

// The three kinds of redundant assignment of the year, in the order they
// are removed: each pass sees what the previous one left.
struct TPasseAttributions
{
    const char *etape;
    const char *condition;
};

const TPasseAttributions kPassesAttributions[] = {
    // A parent class subject of which a child class subject of the year has
    // an assignment of its own.
    {"attributions-parents",
     "WHERE MATIERESCLASSEID IN ("
     " SELECT mc_root.MATIERESCLASSEID FROM MATIERES_CLASSES mc_root"
     " WHERE mc_root.ANNEESCOLAIRE = :iAnneeScolaire"
     " AND EXISTS (SELECT 1 FROM MATIERES_CLASSES mc_child, MATIERES_CLASSES_PROFS mcp_child"
     "  WHERE mc_child.ROOT_MATIERECLASSE = mc_root.MATIERESCLASSEID"
     "  AND mcp_child.MATIERESCLASSEID = mc_child.MATIERESCLASSEID"
     "  AND mc_child.ANNEESCOLAIRE = :iAnneeScolaire))"},
    // A class subject that has its main teacher.
    {"attributions-titulaire",
     "WHERE MATIERESCLASSESPROF_ID IN ("
     " SELECT mcp.MATIERESCLASSESPROF_ID FROM MATIERES_CLASSES_PROFS mcp, MATIERES_CLASSES mc"
     " WHERE mc.MATIERESCLASSEID = mcp.MATIERESCLASSEID"
     " AND mc.PROFID IS NOT NULL"
     " AND mc.ANNEESCOLAIRE = :iAnneeScolaire)"},
    // A parent class subject whose children of the year all have their main
    // teacher.
    {"attributions-enfants-titulaires",
     "WHERE MATIERESCLASSESPROF_ID IN ("
     " SELECT mcp_root.MATIERESCLASSESPROF_ID FROM MATIERES_CLASSES mc_root, MATIERES_CLASSES_PROFS mcp_root"
     " WHERE mcp_root.MATIERESCLASSEID = mc_root.MATIERESCLASSEID"
     " AND mc_root.ANNEESCOLAIRE = :iAnneeScolaire"
     " AND EXISTS (SELECT 1 FROM MATIERES_CLASSES mc_child"
     "  WHERE mc_child.ROOT_MATIERECLASSE = mc_root.MATIERESCLASSEID"
     "  AND mc_child.ANNEESCOLAIRE = :iAnneeScolaire)"
     " AND NOT EXISTS (SELECT 1 FROM MATIERES_CLASSES mc_child"
     "  WHERE mc_child.ROOT_MATIERECLASSE = mc_root.MATIERESCLASSEID"
     "  AND mc_child.ANNEESCOLAIRE = :iAnneeScolaire"
     "  AND mc_child.PROFID IS NULL))"},
};

int NettoyageExecute(const QString &sql, int annee)
{
    TQueryInternal q;
    q.SQL().Add(sql);
    q.ParamByName(QStringLiteral("iAnneeScolaire")).SetAsInteger(annee);
    q.ExecSQL();
    return q.RowsAffected();
}

} // namespace

void NettoyageAnnee::SetEtapeHookForTests(std::function<void(const char *)> hook)
{
    NettoyageHook() = std::move(hook);
}

void NettoyageAnnee::Etape(const char *etape)
{
    if (NettoyageHook())
        NettoyageHook()(etape);
}

int TEcole::NettoieAttributionsProfs()
{
    const QString colonnes = QLatin1String(kColonnesAttribution);
    int supprimees = 0;
    EcritureEleves::EnTransaction([&] {
        supprimees = 0;
        for (const TPasseAttributions &passe : kPassesAttributions) {
            const QString condition = QLatin1String(passe.condition);
            const int copiees =
                NettoyageExecute(QStringLiteral("INSERT INTO TECH_MATIERES_CLASSES_PROFS (%1) "
                                                "SELECT %1 FROM MATIERES_CLASSES_PROFS ")
                                         .arg(colonnes) +
                                     condition,
                                 AnneeScolaire);
            if (copiees == 0)
                continue;
            NettoyageAnnee::Etape(passe.etape);
            supprimees += NettoyageExecute(
                QStringLiteral("DELETE FROM MATIERES_CLASSES_PROFS ") + condition +
                    QStringLiteral(
                        " AND EXISTS (SELECT 1 FROM TECH_MATIERES_CLASSES_PROFS t"
                        " WHERE t.MATIERESCLASSESPROF_ID = MATIERES_CLASSES_PROFS.MATIERESCLASSESPROF_ID)"),
                AnneeScolaire);
        }
        return true;
    });
    return supprimees;
}

int TEcole::NettoieGroupesEleves()
{
    TQueryInternal q;
    q.SQL().Add(QStringLiteral("DELETE FROM MATIERES_CLASSES_PROFS_ELEVES WHERE NOT EXISTS (SELECT 1 FROM "
                               "MATIERES_CLASSES_PROFS mcp WHERE mcp.MATIERESCLASSESPROF_ID = "
                               "MATIERES_CLASSES_PROFS_ELEVES.MATIERESCLASSESPROF_ID)"));
    q.ExecSQL();
    return q.RowsAffected();
}
