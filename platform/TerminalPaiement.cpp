/*
 * Opens the payment driver, or its simulator, from one absolute path and wraps the driver's
 * exports in methods. The constructor leaves either a loaded library or a French error text, and
 * the rest of the class works from those two. Each driver call looks up its entry and the release
 * function again and goes ahead only with both, because the strings it receives must go back to
 * the driver. A small guard object holds each string and releases it when the method ends.
 */
#include "platform/TerminalPaiement.h"

#include "platform/TerminalPaiementAbi.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QSettings>
#include <QtDebug>

namespace {
// While set, this wins over both the program's folder and the simulator setting.
QString g_terminalPaiementPathForTests;

// Read by FonctionsManquantes() alone: an export added to the ABI header must be added here too,
// or RefusRecharge() would not notice that a driver lacks it.
const char *const kTerminalPaiementExports[] = {"VerrouilleTerminal",  "DeverrouilleTerminal",
                                                "ActiveDemandeArgent", "GetPaymentState",
                                                "GetAmountDebited",    "TerminalPaiementLibereTexte"};

// A string the driver stores: given back to the driver's own release.
class TerminalPaiementTexte
{
public:
    // `release` must not be null: the destructor calls it unchecked, so callers test it before
    // building the guard.
    explicit TerminalPaiementTexte(QuioPay_TerminalPaiementLibereTexte release) : m_release(release) {}
    ~TerminalPaiementTexte()
    {
        if (m_text)
            m_release(m_text);
    }
    TerminalPaiementTexte(const TerminalPaiementTexte &) = delete;
    TerminalPaiementTexte &operator=(const TerminalPaiementTexte &) = delete;

    // Meant for one driver call per guard: a second store would overwrite the first pointer, which
    // would then never be released.
    char **Out() { return &m_text; }
    // Copies the text, so the result outlives the driver's string. A null pointer and an empty
    // string both read as empty.
    QString Text() const { return m_text ? QString::fromUtf8(m_text) : QString(); }

private:
    QuioPay_TerminalPaiementLibereTexte m_release;
    char *m_text = nullptr;
};

QString TerminalPaiementPath()
{
    if (!g_terminalPaiementPathForTests.isEmpty())
        return g_terminalPaiementPathForTests;
    const bool simule = QSettings().value(kTerminalPaiementSimuleCle).toBool();
    return QDir(TerminalPaiementFolder())
        .absoluteFilePath(simule ? TerminalPaiementSimulatorFileName() : TerminalPaiementFileName());
}
} // namespace

QString TerminalPaiementFileName()
{
    return QStringLiteral(QUIO_TERMINAL_PAIEMENT_FILE_NAME);
}

QString TerminalPaiementSimulatorFileName()
{
    return QStringLiteral("libquio_paymentsim.so");
}

QString TerminalPaiementFolder()
{
    if (!g_terminalPaiementPathForTests.isEmpty())
        return QFileInfo(g_terminalPaiementPathForTests).absolutePath();
    return QCoreApplication::applicationDirPath();
}

void SetTerminalPaiementPathForTests(const QString &absolutePath)
{
    g_terminalPaiementPathForTests = absolutePath;
}

bool TEtatTerminalPaiement::Termine() const
{
    // Exact comparison: an empty state, or the same words in another letter case, counts as still
    // running.
    return Etat == QLatin1String(QUIO_TERMINAL_PAIEMENT_FINI);
}

TTerminalPaiement::TTerminalPaiement()
{
    // An absolute path: the loader then searches nothing, so a library of
    // the same name elsewhere is never taken.
    const QString path = TerminalPaiementPath();
    const QString nom = QFileInfo(path).fileName();
    if (!QFileInfo(path).isAbsolute() || !QFileInfo(path).isFile()) {
        m_erreur = QStringLiteral("Le fichier ") + nom + QStringLiteral(" est manquant.");
        return;
    }
    auto library = std::make_unique<QLibrary>(path);
    if (!library->load()) {
        // The loader's own explanation goes to the log; the page gets the shorter French text.
        qWarning().noquote()
            << QStringLiteral("Chargement de %1 refusé : %2").arg(path, library->errorString());
        m_erreur = QStringLiteral("Le fichier ") + nom + QStringLiteral(" n'a pas pu être chargé.");
        return;
    }
    // Handed over only after a successful load, so a non-null m_library means a loaded one, which
    // Charge() relies on. On the refusal above, the unique_ptr deletes the object.
    m_library = library.release();
}

TTerminalPaiement::~TTerminalPaiement()
{
    if (m_library) {
        // Deleting a QLibrary does not unload it, hence the explicit call first.
        m_library->unload();
        delete m_library;
    }
}

void *TTerminalPaiement::Fonction(const char *name) const
{
    if (!m_library || !m_library->isLoaded())
        return nullptr;
    return reinterpret_cast<void *>(m_library->resolve(name));
}

QStringList TTerminalPaiement::FonctionsManquantes() const
{
    // With no library loaded, Fonction() answers null for each name, so the whole table is listed.
    QStringList manquantes;
    for (const char *name : kTerminalPaiementExports)
        if (!Fonction(name))
            manquantes << QString::fromLatin1(name);
    return manquantes;
}

QString TTerminalPaiement::RefusRecharge() const
{
    const QString debut = QStringLiteral("Le terminal de paiement n'est pas disponible : ");
    // The error text becomes the end of a sentence: "Le fichier ..." turns into "le fichier ..."
    // after the colon, and its own full stop precedes the advice.
    if (!Charge())
        return debut + m_erreur.left(1).toLower() + m_erreur.mid(1) +
               QStringLiteral(" Veuillez contacter la direction.");
    const QStringList manquantes = FonctionsManquantes();
    if (manquantes.isEmpty())
        return QString();
    return debut + QStringLiteral("son pilote ne fournit pas ") +
           (manquantes.size() == 1 ? QStringLiteral("la fonction ") : QStringLiteral("les fonctions ")) +
           manquantes.join(QStringLiteral(", ")) + QStringLiteral(". Veuillez contacter la direction.");
}

// One name gives both the cast and the lookup: GetPaymentState becomes the type
// QuioPay_GetPaymentState and the string "GetPaymentState". The cast checks nothing, so the
// typedef must match the driver's real signature.
#define QUIO_PAY_ENTRY(name) reinterpret_cast<QuioPay_##name>(Fonction(#name))

void TTerminalPaiement::Verrouille(bool *appele)
{
    const auto release = QUIO_PAY_ENTRY(TerminalPaiementLibereTexte);
    const auto fn = QUIO_PAY_ENTRY(VerrouilleTerminal);
    // Written before the early return, so the caller gets an answer either way. It says that both
    // entries were found, not that the driver obeyed.
    if (appele)
        *appele = release && fn;
    if (!release || !fn)
        return;
    TerminalPaiementTexte answer(release);
    // The temporary UTF-8 bytes live until the end of this statement, so the address is valid
    // during the call only.
    fn(answer.Out(), Adresse().toUtf8().constData());
}

void TTerminalPaiement::Deverrouille(bool *appele)
{
    const auto release = QUIO_PAY_ENTRY(TerminalPaiementLibereTexte);
    const auto fn = QUIO_PAY_ENTRY(DeverrouilleTerminal);
    if (appele)
        *appele = release && fn;
    if (!release || !fn)
        return;
    TerminalPaiementTexte answer(release);
    fn(answer.Out(), Adresse().toUtf8().constData());
}

bool TTerminalPaiement::DemandeArgent(bool *appele)
{
    const auto release = QUIO_PAY_ENTRY(TerminalPaiementLibereTexte);
    const auto fn = QUIO_PAY_ENTRY(ActiveDemandeArgent);
    if (appele)
        *appele = release && fn;
    if (!release || !fn)
        return false;
    TerminalPaiementTexte answer(release);
    // Never read, but still guarded so that the driver gets its string back.
    TerminalPaiementTexte detail(release);
    fn(answer.Out(), 500, detail.Out());
    return !answer.Text().isEmpty();
}

std::optional<TEtatTerminalPaiement> TTerminalPaiement::LitEtat()
{
    const auto release = QUIO_PAY_ENTRY(TerminalPaiementLibereTexte);
    const auto fn = QUIO_PAY_ENTRY(GetPaymentState);
    // No value means the driver could not be asked, which differs from an empty state it answered.
    if (!release || !fn)
        return std::nullopt;
    TerminalPaiementTexte state(release);
    TerminalPaiementTexte message(release);
    fn(state.Out(), message.Out());
    return TEtatTerminalPaiement{state.Text(), message.Text()};
}

std::optional<int> TTerminalPaiement::MontantDebite()
{
    const auto release = QUIO_PAY_ENTRY(TerminalPaiementLibereTexte);
    const auto fn = QUIO_PAY_ENTRY(GetAmountDebited);
    if (!release || !fn)
        return std::nullopt;
    TerminalPaiementTexte message(release);
    // Zero is a real answer, distinct from the missing value above.
    return int(fn(message.Out()));
}
