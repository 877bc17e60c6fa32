/*
 * Brings a database up to date and records the version it reached. UpgradeDatabase reads
 * VERSIONDB, ensures the tables, stores report-card layouts, runs the registered steps in order,
 * then writes the new version only if no failure was collected. Steps and the layout source are
 * process-wide and must be set before the run that needs them. The second half protects secrets
 * still in clear, at start or after a full upgrade, and remembers the last warning. The data
 * module's methods at the end start these runs for the user.
 */
#include "core/DatabaseUpgrade.h"

#include "core/Class_DataRepository.h"
#include "core/Database.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/Secrets.h"
#include "core/ServerMaintenance.h"
#include "core/base/ComputerFacts.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/TraceLogs.h"
#include "platform/Schema.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

#include <QDebug>
#include <QRegularExpression>
#include <utility>

namespace {

// The name identifies the step when it is registered again and opens its failure line.
struct TNamedStep
{
    QString name;
    TUpgradeStep step;
};

// A static inside a function is built on first use, so a step can be registered even while other
// global objects are still being initialised.
std::vector<TNamedStep> &Steps()
{
    static std::vector<TNamedStep> steps;
    return steps;
}

// Holds an empty function until SetLayoutTemplateSource is called, and StoreLayout then skips
// every layout.
TLayoutTemplateSource &LayoutSource()
{
    static TLayoutTemplateSource source;
    return source;
}

// Below this an ordinary upgrade becomes a full one; below the second the
// update server hears of the database first.
constexpr qint64 kFullUpgradeBelow = 1001999131;
constexpr qint64 kInitServerBelow = 1001999297;

// Layout stored on every upgrade, ahead of the full upgrade's list: a newer
// template of model 378 than the one of the list.
const TLayoutTriple kEveryUpgradeLayout{"BulPEQ_6eAnnee2024", 378, "2025.2"};

// The found flag tells a missing row from a row whose value is empty, which the returned text
// alone cannot do.
QString ReadParam(TDatabase &db, const QString &code, bool &found)
{
    TQuery q(&db);
    q.SQL().Add(QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = :sCode"));
    q.ParamByName(QStringLiteral("sCode")).SetAsString(code);
    q.Open();
    found = !q.IsEmpty();
    return found ? q.FieldByName(QStringLiteral("VALEUR")).AsString() : QString();
}

void WriteParam(TDatabase &db, const QString &code, const QString &value)
{
    TQuery q(&db);
    q.SQL().Add(QStringLiteral("UPDATE PARAM SET VALEUR = :sValeur WHERE CODE_PARAM = :sCode"));
    q.ParamByName(QStringLiteral("sValeur")).SetAsString(value);
    q.ParamByName(QStringLiteral("sCode")).SetAsString(code);
    q.ExecSQL();
}

// Having no source or no template counts as success. The upgrade ignores this result and takes the
// errors from the repository's failure list instead.
bool StoreLayout(TDataRepository &repository, const TLayoutTriple &layout)
{
    if (!LayoutSource())
        return true;
    const QByteArray stream =
        LayoutSource()(QString::fromLatin1(layout.Template), QString::fromLatin1(layout.Version));
    if (stream.isEmpty())
        return true; // the program carries no such template yet
    return repository.UpsertLayout(QStringLiteral("BULLETIN_MODELE"), QStringLiteral("MODELEID"), layout.ModelId,
                                   QStringLiteral("LAYOUT"), QString::fromLatin1(layout.Version), stream);
}

// Keeps the first line of the statement and at most 120 characters: one of 200 is cut to 117 plus
// three dots. The line number appears only when it is above zero.
QString FailureLine(const TRepositoryFailure &f)
{
    QString what = f.statement.section(QLatin1Char('\n'), 0, 0).simplified();
    if (what.size() > 120)
        what = what.left(117) + QStringLiteral("...");
    const QString where = f.line > 0 ? QStringLiteral("ligne %1 : ").arg(f.line) : QString();
    return where + what + QStringLiteral(" — ") + f.message.simplified();
}

} // namespace

void RegisterUpgradeStep(const QString &name, TUpgradeStep step)
{
    for (TNamedStep &s : Steps())
        if (s.name == name) {
            // Replaced in place, so the step keeps its original turn in the run.
            s.step = std::move(step);
            return;
        }
    Steps().push_back({name, std::move(step)});
}

void ClearUpgradeSteps()
{
    Steps().clear();
}

void SetLayoutTemplateSource(TLayoutTemplateSource source)
{
    LayoutSource() = std::move(source);
}

// ModelId names the row to store, while Template and Version choose the content. A template may
// therefore serve two models, as BulModulaire_1erDegre does for 800 and 808 in different versions.
const std::vector<TLayoutTriple> &FullUpgradeLayouts()
{
    static const std::vector<TLayoutTriple> layouts = {
        {"Bul1reAnneeCommune2018", 300, "2021.2"},
        {"Bul2eAnneeCommune2018", 301, "2024.1"},
        {"Bul1erDegreDifferencie2018", 302, "2021.1"},
        {"Bul2eAnneeSupplementaire2018", 303, "2024.1"},
        {"Bul2emeDegreDeTransition2018", 304, "2021.1"},
        {"BulEnseignementSecondaireModeleGeneral2018", 305, "2022.4"},
        {"Bul3eDegreQualifiant5eAnneeSecteur72017", 327, "2021.1"},
        {"Bul3eDegreQualifiant7eAnnee2018", 307, "2021.1"},
        {"BulDASPA2018", 308, "2021.1"},
        {"Bul3eSDO2018", 309, "2021.1"},
        {"Bul2eDegreProfessionnel2018", 310, "2021.1"},
        {"BulCefaArticle45_2018", 313, "2021.1"},
        {"BulCefaArticle49_3_4eAnnee2018", 317, "2021.1"},
        {"BulCefaArticle49_5_6eAnnee2018", 318, "2021.1"},
        {"BulCPU1an_7eAnnee2018", 320, "2021.1"},
        {"BulCPU2ans_5_6eAnnee2018", 321, "2021.1"},
        {"BulCPU3ans_5_6eAnnee2018", 322, "2023.3"},
        {"BulCPU3ans_7_C3DAnnee2018", 323, "2021.1"},
        {"BulCPU_4eAnnee2018", 330, "2021.1"},
        {"BulCPU3ans_456_6eAnnee2023", 341, "2023.4"},
        {"BulCefaArticle49_CPU1an_7eAnnee2018", 331, "2021.1"},
        {"BulCefaArticle49_CPU_4eAnnee2018", 332, "2021.1"},
        {"BulCefaArticle49_CPU_5e6eAnnee2018", 333, "2021.1"},
        {"BulCefaArticle45_CPU_3e4e2018", 334, "2021.1"},
        {"BulCefaArticle45_CPU_5e6e2018", 335, "2021.1"},
        {"Forme3", 11, "2024.2"},
        {"Forme3_CPU", 339, "2020.4"},
        {"Bul3eDegreQualifiant5e6eAnnee2019", 306, "2024.2"},
        {"Bul3eDegreQualifiant5e6eAnnee2019", 361, "2024.1"},
        {"BulModulaire_1erDegre", 800, "2023.1"},
        {"BulModulaire_Standard", 801, "2023.1"},
        {"BulModulaire_2eCommune", 802, "2023.1"},
        {"BulModulaire_QualifiantEAC", 803, "2021.1"},
        {"BulModulaire_QualifiantCPU", 804, "2023.1"},
        {"BulModulaire_QualifiantEAC_CESS", 805, "2021.1"},
        {"BulModulaire_QualifiantCPU_CESS", 806, "2023.1"},
        {"BulModulaire_Standard_CESS", 807, "2023.1"},
        {"BulModulaire_1erDegre", 808, "2021.1"},
        {"BulPEQ_4eAnnee2022", 370, "2022.5"},
        {"BulPEQ_7eAnnee2022", 371, "2022.4"},
        {"BulPEQ_CefaArticle45_2022", 372, "2022.2"},
        {"BulPEQ_4eAnnee2023", 373, "2024.1"},
        {"BulPEQ_5eAnnee2023", 374, "2024.5"},
        {"BulPEQ_7eAnnee2023", 375, "2023.7"},
        {"BulPEQ_CefaArticle45_2023", 376, "2023.7"},
        {"BulPEQ_CefaArticle45_5e6e_2023", 377, "2023.7"},
        {"BulModulaire_QualifiantPEQ", 812, "2023.1"},
        {"BulPEQ_6eAnnee2024", 378, "2024.8"},
    };
    return layouts;
}

qint64 DatabaseVersionNumber(const QString &text)
{
    // At most nine digits per group keep the total near 10^18, well inside qint64.
    static const QRegularExpression form(QStringLiteral("^\\s*(\\d{1,9})\\.(\\d{1,9})\\.(\\d{1,9})\\.(\\d{1,9})\\s*$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return -1;
    qint64 n = 0;
    for (int i = 1; i <= 4; ++i) {
        n = n * 1000 + m.captured(i).toLongLong();
    }
    return n;
}

// Problems in the tables, layouts and steps are returned in Failures instead of being raised. A
// failure in the tables ends the run, since the rest builds on them; a failed layout or step lets
// the others go on but holds back the version.
TUpgradeResult UpgradeDatabase(TDatabase &db, TDatabase *documents, bool full)
{
    TUpgradeResult result;
    result.Full = full;

    bool found = false;
    const QString stored = ReadParam(db, QStringLiteral("VERSIONDB"), found);
    // A database that never had its version reads as the first one.
    const bool recorded = found && !stored.trimmed().isEmpty();
    const qint64 version = DatabaseVersionNumber(recorded ? stored : QStringLiteral("1.0.0.0"));
    if (version < 0) {
        result.Failures << QStringLiteral("La version enregistrée de la base de données (VERSIONDB = « %1 ») n'a "
                                          "pas la forme a.b.c.d : la mise à jour n'a rien modifié.")
                               .arg(stored);
        return result;
    }
    if (!result.Full && version < kFullUpgradeBelow)
        result.Full = true;
    if (!result.Full && version < kInitServerBelow) {
        SendUsageReport(QStringLiteral("InitUpdateServer"));
        result.ServerInformed = true;
    }

    try {
        Schema::Ensure(db, result.Full);
        if (documents && documents->Connected())
            Schema::Ensure(*documents, result.Full);
    } catch (const std::exception &e) {
        // Ensure runs in one transaction: nothing of it stays.
        result.Failures << QStringLiteral("Mise à jour des tables : ") + QString::fromUtf8(e.what());
        return result;
    }

    TDataRepository repository(&db);
    StoreLayout(repository, kEveryUpgradeLayout);
    if (result.Full)
        for (const TLayoutTriple &layout : FullUpgradeLayouts())
            StoreLayout(repository, layout);

    // The steps share the repository used for the layouts, so its failures are gathered once,
    // after the last step.
    TUpgradeRun run{db, repository, result.Full, {}};
    for (const TNamedStep &s : Steps()) {
        try {
            s.step(run);
        } catch (const std::exception &e) {
            // The exception becomes a line under the step's name and the loop continues, so one
            // subsystem cannot stop the next.
            run.Failures << s.name + QStringLiteral(" : ") + QString::fromUtf8(e.what());
        }
    }
    // A full upgrade may have made room (wider columns) for what the start
    // could not protect: protected now, not at the next start.
    if (result.Full)
        ProtectClearSecretsAfterUpgrade(db);
    for (const TRepositoryFailure &f : repository.Failures())
        result.Failures << FailureLine(f);
    result.Failures << run.Failures;
    // VERSIONDB keeps its old value, so a later run starts from the same version and repeats the
    // work.
    if (!result.Failures.isEmpty())
        return result;

    // The version says which program brought the database up to date; an
    // older program never lowers it.
    const QString own = GetProgramVersion();
    const qint64 ownNumber = DatabaseVersionNumber(own);
    if (ownNumber > version) {
        try {
            WriteParam(db, QStringLiteral("VERSIONDB"), own);
            result.VersionWritten = own;
        } catch (const std::exception &e) {
            result.Failures << QStringLiteral("Écriture de la version de la base de données : ") +
                                   QString::fromUtf8(e.what());
        }
    }
    return result;
}

// A missing row reads as empty and so as off; blanks around the 1 are ignored.
bool ProjectSwitchedOn(TDatabase &db, const QString &code)
{
    bool found = false;
    try {
        return ReadParam(db, code, found).trimmed() == QLatin1String("1");
    } catch (const Exception &) {
        return false; // no settings yet: a database being created
    }
}

namespace {
// One warning for the whole process, not one per database; each protection run replaces or clears
// it.
QString &LastClearSecretsWarning()
{
    static QString warning;
    return warning;
}

// Swallows every exception, so a log that cannot be written does not break a start or an upgrade.
void WriteExceptionLogQuietly(const QString &line)
{
    try {
        WriteExceptionLog(line);
    } catch (...) {
    }
}
} // namespace

namespace {
// A problem this process logged already (its start found the same) is not
// logged again after an upgrade.
QString ProtectClearSecretsAndLog(TDatabase &db, bool logKnownProblem)
{
    QString &warning = LastClearSecretsWarning();
    // Copied before the clear, because the comparison at the end needs the previous warning.
    const QString known = warning;
    warning.clear();
    Secrets::TClearSecrets r;
    try {
        r = Secrets::ProtectClearSecrets(db);
    } catch (const std::exception &e) {
        // Rolled back: the next start tries again.
        r.Left = 1;
        // Left is set to 1 only to take the warning path below; it is not a real count.
        r.Problem = QString::fromUtf8(e.what());
    }
    if (r.Enciphered > 0 || r.Hashed > 0)
        WriteExceptionLogQuietly(QStringLiteral("Secrets en clair protégés dans la base de données : %1 chiffré(s) "
                                                "sous la clé de l'école, %2 mot(s) de passe d'utilisateur haché(s).")
                                     .arg(r.Enciphered)
                                     .arg(r.Hashed));
    // The stored warning was cleared above, so after a complete run ClearSecretsWarning answers
    // empty too.
    if (r.Left == 0)
        return QString();
    warning = QStringLiteral("Des mots de passe ou des secrets sont encore enregistrés en clair dans la base de "
                             "données ; ils n'ont pas pu être protégés et restent tels quels.\n") +
              r.Problem;
    // If the start logged a problem and the upgrade meets the same one, the texts are equal and
    // nothing is logged; a different problem is. The warning is returned in both cases.
    if (logKnownProblem || warning != known) {
        WriteExceptionLogQuietly(warning);
        qWarning().noquote() << warning;
    }
    return warning;
}
} // namespace

QString ProtectClearSecretsAtStart(TDatabase &db)
{
    return ProtectClearSecretsAndLog(db, true);
}

// UpgradeDatabase does not use this answer, so secrets left in clear are not counted as a failure
// and do not hold back VERSIONDB.
QString ProtectClearSecretsAfterUpgrade(TDatabase &db)
{
    return ProtectClearSecretsAndLog(db, false);
}

QString ClearSecretsWarning()
{
    return LastClearSecretsWarning();
}

// Only a full upgrade that was asked for needs the administrator's right; one that UpgradeDatabase
// decides on for an old database does not. Returns true only when no failure was collected.
bool TDataModule1::RunUpdateScripts(bool full, const QString &)
{
    // The login's upgrade is every user's: the program cannot run without it.
    if (full)
        ExigeDroit(kDroitAdministrateur);
    const TUpgradeResult result = UpgradeDatabase(*DBItm, m_documents.get(), full);
    // Reloaded even after failures, since the steps that passed may have changed the settings.
    LoadParameters();
    if (result.Failures.isEmpty())
        return true;
    // The message stays readable: 18 failures give 15 lines and then "... et 3 autre(s).", while
    // the heading gives the full count.
    QStringList shown = result.Failures.mid(0, 15);
    if (result.Failures.size() > shown.size())
        shown << QStringLiteral("... et %1 autre(s).").arg(result.Failures.size() - shown.size());
    ShowError(QStringLiteral("La mise à jour de la base de données n'est pas complète (%1 erreur(s)) :")
                  .arg(result.Failures.size()) +
              QStringLiteral("\r\n\r\n") + shown.join(QStringLiteral("\r\n")) +
              QStringLiteral("\r\n\r\nVeuillez communiquer ces erreurs à votre responsable QUIO."));
    return false;
}

void TDataModule1::RunCarnetAttributionScript()
{
    Schema::Ensure(*DBItm);
}

// Without a PRJ_CARNET row nothing happens. Otherwise the tables are ensured before the flag in
// memory goes on, so the running program does not use the feature ahead of its tables.
void TDataModule1::EnableCarnetAttribution()
{
    TQuery q(DBItm);
    q.SQL().Add(QStringLiteral("UPDATE PARAM SET VALEUR = '1' WHERE CODE_PARAM = 'PRJ_CARNET'"));
    q.ExecSQL();
    if (q.RowsAffected() == 0)
        return;
    RunCarnetAttributionScript();
    GlobalParams.PRJ_CARNET = true;
}
