/*
 * Loads a kiosk's settings from a key=value text file into the shared Settings and writes them
 * back. KioskIniFile holds the file as a list of lines: Load fills it, the Read and Write methods
 * work on it in memory, and nothing reaches the disk before Save. KioskIni runs its file work
 * inside Guard, which turns an exception into a warning, a stored error text and a false result.
 * The profile decides which keys are read; the ordering terminal prefers its database row to the
 * file. Offline decides whether the code and options come from the file or from GlobalParams.
 */
#include "kiosks/KioskIni.h"

#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Exception.h"
#include "core/base/Folders.h"
#include "core/base/Messages.h"
#include "core/base/TextRoutines.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <exception>
#include <limits>

namespace {

// Cuts at the first "=", so "A=b=c" has the name "A" and the value "b=c". A line without "=" gives
// an empty name.
QString IniNom(const QString &line)
{
    const qsizetype egal = line.indexOf(QLatin1Char('='));
    return egal < 0 ? QString() : line.left(egal);
}

QString IniValeur(const QString &line)
{
    // Without "=" indexOf gives -1 and mid(0) returns the whole line, so callers first find the
    // line with IndexOf, which accepts only lines holding "=".
    return line.mid(line.indexOf(QLatin1Char('=')) + 1);
}

// Signed 32-bit decimal digits, nothing around them.
bool IniEntier(const QString &text, int *value)
{
    qsizetype i = 0;
    if (text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+')))
        i = 1;
    // Refuses the empty text and a sign standing alone.
    if (i >= text.size())
        return false;
    qint64 n = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        n = n * 10 + (c.unicode() - '0');
        // Checked after each digit, so n cannot overflow 64 bits however long the text. The bound
        // lets 2147483648 through because, with a minus sign, it is the smallest int.
        if (n > qint64(std::numeric_limits<int>::max()) + 1)
            return false;
    }
    if (text.startsWith(QLatin1Char('-')))
        n = -n;
    // The sign is known by now: "-2147483648" passes and "2147483648" is refused. On any refusal
    // the caller's value is left untouched.
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
        return false;
    *value = static_cast<int>(n);
    return true;
}

QString IniNomFichier(const QString &path)
{
    return QFileInfo(path).fileName();
}

QString IniDateHeure(TDateTime moment)
{
    return moment.ToDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

} // namespace

QString KioskFolder()
{
    return GetAppDataFolder();
}

QString KioskIniPath()
{
    return KioskFolder() + QStringLiteral("/ParametreRepas.ini");
}

QString KioskIniErrorText(const QString &error)
{
    return QStringLiteral("Une erreur s'est produite pendant l'ouverture du fichier ini.\r\nLe code d'erreur est :") +
           error;
}

// ---------------------------------------------------------------- the file

KioskIniFile::KioskIniFile(QString path) : m_path(std::move(path)) {}

bool KioskIniFile::Exists() const
{
    return QFileInfo::exists(m_path);
}

void KioskIniFile::Load()
{
    // Emptied first, so a missing file, which is no error, gives an object without keys, and a
    // failed read leaves none from an earlier Load.
    m_lines.clear();
    if (!Exists())
        return;
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Le fichier %1 ne peut pas être lu.").arg(IniNomFichier(m_path)));
    const QByteArray bytes = f.readAll();
    // readAll returns what it got before a failure. Without this test a truncated file would pass
    // for a complete one and the next Save would drop the rest.
    if (f.error() != QFileDevice::NoError)
        throw Exception(QStringLiteral("Le fichier %1 ne peut pas être lu.").arg(IniNomFichier(m_path)));
    QString text;
    text.reserve(bytes.size());
    for (const char b : bytes)
        text.append(Cp1252Char(static_cast<unsigned char>(b)));
    QStringList lines = text.split(QLatin1Char('\n'));
    // The text after the final line feed is an empty piece, not a line. Kept, it would add one
    // blank line to the file at every Load and Save.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // Files with bare line feeds are accepted too; Save writes CR LF for every line.
    for (QString &l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    m_lines = lines;
}

void KioskIniFile::Save() const
{
    // Everything is encoded before the file is opened, so a character outside Windows-1252 throws
    // while the file on disk is still intact.
    QByteArray bytes;
    for (const QString &line : m_lines) {
        for (const QChar c : line) {
            const int code = Cp1252Code(c);
            if (code < 0)
                throw Exception(QStringLiteral("Le caractère « %1 » ne peut pas être écrit dans le fichier %2.")
                                    .arg(c, IniNomFichier(m_path)));
            bytes.append(static_cast<char>(code));
        }
        bytes.append("\r\n");
    }
    // The three kiosk generations read this file: never a half-written one.
    QSaveFile f(m_path);
    // QSaveFile writes to a temporary file that replaces the real one only in commit. When a step
    // fails the rest is skipped and the old contents stay.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw Exception(QStringLiteral("Le fichier %1 ne peut pas être écrit.").arg(IniNomFichier(m_path)));
    // Done after the commit, once the new contents stand under the final name; it asks for read
    // and write by the owner alone.
    QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

int KioskIniFile::IndexOf(const QString &key) const
{
    // The first matching line wins and later duplicates are ignored. Case does not count but
    // blanks do: "mode=1" answers to "Mode", "Mode =1" does not. The test for "=" keeps headings
    // and blank lines from being taken for a key with an empty name.
    for (int i = 0; i < m_lines.size(); ++i)
        if (m_lines.at(i).contains(QLatin1Char('=')) &&
            IniNom(m_lines.at(i)).compare(key, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool KioskIniFile::Has(const QString &key) const
{
    // A key with nothing after "=" counts as absent, so readers fall back on their default.
    const int i = IndexOf(key);
    return i >= 0 && !IniValeur(m_lines.at(i)).isEmpty();
}

QString KioskIniFile::ReadString(const QString &key, const QString &absent) const
{
    return Has(key) ? IniValeur(m_lines.at(IndexOf(key))) : absent;
}

int KioskIniFile::ReadInteger(const QString &key, int absent) const
{
    // The default serves only for an absent key. A value that is there but is no integer, such as
    // "12 " with its trailing blank, throws instead of being quietly replaced.
    if (!Has(key))
        return absent;
    const QString text = ReadString(key);
    int value = 0;
    if (!IniEntier(text, &value))
        throw Exception(QStringLiteral("« %1 » n'est pas un nombre entier valide (clé %2).").arg(text, key));
    return value;
}

int KioskIniFile::ReadRequiredInteger(const QString &key) const
{
    if (!Has(key))
        throw Exception(QStringLiteral("La clé %1 est absente du fichier %2.").arg(key, IniNomFichier(m_path)));
    // The 0 is never returned: Has has just shown that the key holds a value.
    return ReadInteger(key, 0);
}

bool KioskIniFile::ReadFlag(const QString &key, bool absent) const
{
    // Only the exact text "1" is true; "true" or "01" reads as false, not as the default.
    return Has(key) ? ReadString(key) == QLatin1String("1") : absent;
}

void KioskIniFile::WriteString(const QString &key, const QString &value)
{
    // A line break inside a value would come back from the next Load as a separate line, possibly
    // as another key.
    if (value.contains(QLatin1Char('\r')) || value.contains(QLatin1Char('\n')))
        throw Exception(QStringLiteral("La valeur de la clé %1 ne peut pas contenir de saut de ligne.").arg(key));
    const int i = IndexOf(key);
    // An empty value is stored by removing the line, which readers see the same way as an empty
    // one: the key is absent.
    if (value.isEmpty()) {
        if (i >= 0)
            m_lines.removeAt(i);
        return;
    }
    // The line keeps its place and the spelling of its key; only the value changes. A new key goes
    // to the end.
    if (i >= 0)
        m_lines[i] = IniNom(m_lines.at(i)) + QLatin1Char('=') + value;
    else
        m_lines.append(key + QLatin1Char('=') + value);
}

void KioskIniFile::WriteInteger(const QString &key, int value)
{
    WriteString(key, QString::number(value));
}

// ---------------------------------------------------------------- the operations

KioskIni::KioskIni(KioskProfile profile, QString path) : m_profile(profile), m_path(std::move(path)) {}

// Runs one operation and reports whether it went through. Settings fields assigned before the
// exception keep their new values: nothing is rolled back. Exceptions of other types pass through
// to the caller.
bool KioskIni::Guard(const std::function<void()> &operation)
{
    try {
        operation();
        // Cleared only on success, so after a failure the text stays until a later operation
        // succeeds.
        m_lastError.clear();
        return true;
    } catch (const Exception &e) {
        m_lastError = e.Message();
    } catch (const std::exception &e) {
        m_lastError = QString::fromLocal8Bit(e.what());
    }
    ShowWarning(KioskIniErrorText(m_lastError));
    return false;
}

bool KioskIni::CreateSettingsFile()
{
    // The terminal only reads the file.
    if (m_profile == KioskProfile::OrderingTerminal)
        return true;
    return Guard([this] {
        KioskIniFile file(m_path);
        // This return leaves only the lambda: Guard still reports success and an existing file is
        // not touched. Call this before ReadSettings or WriteStartDate, since their Save can
        // create the file and the starting keys would then never be written.
        if (file.Exists())
            return;
        file.WriteString(QStringLiteral("Mode"), QStringLiteral("0"));
        file.WriteString(QStringLiteral("TypeRepas"), QStringLiteral("-1"));
        file.WriteString(QStringLiteral("LibelleRepas"), QStringLiteral("Inconnu"));
        file.WriteString(QStringLiteral("DatePhoto"), IniDateHeure(Clock::Now()));
        file.WriteString(QStringLiteral("RepasMultipleDefaut"), QStringLiteral("0"));
        file.Save();
    });
}

void KioskIni::ReadCodeAndOptions(const KioskIniFile &file)
{
    KioskSettings &s = Settings;
    // Fixed defaults, not the current Settings: with a file that never received these keys the
    // code is 0 and each option is 1.
    s.Code_Secu = file.ReadInteger(QStringLiteral("Code_Secu"), 0);
    s.OptionExterneBorne = file.ReadInteger(QStringLiteral("OptionExterneBorne"), 1);
    s.OptionInterneBorne = file.ReadInteger(QStringLiteral("OptionInterneBorne"), 1);
    s.OptionFacturerBorne = file.ReadInteger(QStringLiteral("OptionFacturerBorne"), 1);
    s.OptionPersonnelBorne = file.ReadInteger(QStringLiteral("OptionPersonnelBorne"), 1);
}

// The online counterpart of ReadCodeAndOptions: the same five fields, copied from GlobalParams as
// it stands at the call.
void KioskIni::TakeSchoolCodeAndOptions()
{
    KioskSettings &s = Settings;
    s.Code_Secu = GlobalParams.CODE_BORNE;
    s.OptionExterneBorne = GlobalParams.BORNE_EXTE;
    s.OptionInterneBorne = GlobalParams.BORNE_INTE;
    s.OptionFacturerBorne = GlobalParams.BORNE_FACT;
    s.OptionPersonnelBorne = GlobalParams.BORNE_PERS;
}

// The key names must stay the same as in ReadCodeAndOptions, which reads them back at an offline
// start.
void KioskIni::WriteCodeAndOptions(KioskIniFile &file) const
{
    const KioskSettings &s = Settings;
    file.WriteInteger(QStringLiteral("Code_Secu"), s.Code_Secu);
    file.WriteInteger(QStringLiteral("OptionExterneBorne"), s.OptionExterneBorne);
    file.WriteInteger(QStringLiteral("OptionInterneBorne"), s.OptionInterneBorne);
    file.WriteInteger(QStringLiteral("OptionFacturerBorne"), s.OptionFacturerBorne);
    file.WriteInteger(QStringLiteral("OptionPersonnelBorne"), s.OptionPersonnelBorne);
}

void KioskIni::ReadMealKiosk(const KioskIniFile &file)
{
    KioskSettings &s = Settings;
    // Two kinds of default follow. Where the field itself is passed, an absent key keeps the
    // present value; where a constant is passed, an absent key resets the field.
    s.Mode = file.ReadInteger(QStringLiteral("Mode"), s.Mode);
    s.TypeRepas = file.ReadInteger(QStringLiteral("TypeRepas"), s.TypeRepas);
    // In mode 0 the chosen meals are exactly the one configured type. In other modes the list is
    // left as it was.
    if (s.Mode == 0)
        s.RepasChoisis = {s.TypeRepas};
    s.LibelleRepas = file.ReadString(QStringLiteral("LibelleRepas"), s.LibelleRepas);
    s.AnneeScolaire = file.ReadInteger(QStringLiteral("AnneeScolaire"), s.AnneeScolaire);
    s.MultipleRepas = file.ReadFlag(QStringLiteral("MultipleRepas"), s.MultipleRepas);
    s.NumeroDoc = file.ReadInteger(QStringLiteral("NumeroDoc"), 1);
    s.AfficheBoutonCommandeDuJour =
        file.ReadFlag(QStringLiteral("AfficheBoutonCommandeDuJour"), s.AfficheBoutonCommandeDuJour);
    s.AffichageRepas = file.ReadInteger(QStringLiteral("AffichageRepas"), 0);
    s.GroupeID = file.ReadInteger(QStringLiteral("GroupeID"), 0);
    s.BorneID = file.ReadInteger(QStringLiteral("BorneID"), 0);
    s.PushButtonMultiRepas = file.ReadFlag(QStringLiteral("PushButtonMultiRepas"), false);
    s.MultiReceptionReservation = file.ReadFlag(QStringLiteral("MultiReceptionReservation"), false);
    s.NotShowImageMultiReception = file.ReadFlag(QStringLiteral("NotShowImageMultiReception"), false);
    s.AchatDirectPersonneExterne = file.ReadFlag(QStringLiteral("AchatDirectPersonneExterne"), false);
    s.ModeEnReseau = file.ReadFlag(QStringLiteral("ModeEnReseau"), false);
    s.ScanAndroid = file.ReadFlag(QStringLiteral("ScanAndroid"), false);
    s.AffichageRestaurant = file.ReadFlag(QStringLiteral("AffichageRestaurant"), false);
    s.ActiveCapsLock = file.ReadFlag(QStringLiteral("ActiveCapsLock"), false);
    const QString services = file.ReadString(QStringLiteral("LimitationService"));
    // Pieces stay as written: one with a blank matches no service.
    s.LimitationService = services == QLatin1String("0")
                              ? QStringList()
                              : services.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

void KioskIni::ReadCardScan(const KioskIniFile &file)
{
    KioskSettings &s = Settings;
    // Every key here falls back on the present value, so reading an empty file changes nothing in
    // Settings.
    s.Mode = file.ReadInteger(QStringLiteral("Mode"), s.Mode);
    s.TypeRepas = file.ReadInteger(QStringLiteral("TypeRepas"), s.TypeRepas);
    s.LibelleRepas = file.ReadString(QStringLiteral("LibelleRepas"), s.LibelleRepas);
    s.RepasMultipleDefaut = file.ReadInteger(QStringLiteral("RepasMultipleDefaut"), s.RepasMultipleDefaut);
    s.ConnexionTerminal = file.ReadFlag(QStringLiteral("ConnexionTerminal"), s.ConnexionTerminal);
    s.MultipleRepas = file.ReadFlag(QStringLiteral("MultipleRepas"), s.MultipleRepas);
    s.AfficheBoutonCommandeDuJour =
        file.ReadFlag(QStringLiteral("AfficheBoutonCommandeDuJour"), s.AfficheBoutonCommandeDuJour);
    s.Code_Implantation = file.ReadString(QStringLiteral("Code_Implantation"), s.Code_Implantation);
}

void KioskIni::ReadTerminalFile(const KioskIniFile &file)
{
    KioskSettings &s = Settings;
    s.OnlySandwich = file.ReadFlag(QStringLiteral("OnlySandwich"), s.OnlySandwich);
    // Throws when the key is absent or has no value. The required keys have no default, so a
    // missing terminal file fails here, after Load has accepted it as empty.
    s.ModeBorneCommande = file.ReadRequiredInteger(QStringLiteral("ModeBorneCommande"));
    s.ConnexionTerminal = file.ReadFlag(QStringLiteral("ConnexionTerminal"), s.ConnexionTerminal);
    s.MultiRepasReservation = file.ReadFlag(QStringLiteral("MultiRepasReservation"), false);
    s.MultiSupplement = file.ReadFlag(QStringLiteral("MultiSupplement"), false);
    s.ActiveCapsLock = file.ReadFlag(QStringLiteral("ActiveCapsLock"), false);
    s.DesactiveDateSandwich = file.ReadFlag(QStringLiteral("DesactiveDateSandwich"), false);
    s.ActiveBoutonWindows = file.ReadFlag(QStringLiteral("ActiveBoutonWindows"), false);
    s.ActiveDesactivationRepasSelonSolde = file.ReadFlag(QStringLiteral("ActiveDesactivationRepasSelonSolde"), false);
    s.ActiveFacture = file.ReadFlag(QStringLiteral("ActiveFacture"), false);
    s.ActiveTraceur = file.ReadFlag(QStringLiteral("ActiveTraceur"), false);
    s.SecondeAffichageSolde = file.ReadRequiredInteger(QStringLiteral("SecondeAffichageSolde"));
    s.SecondeTimeOut = file.ReadRequiredInteger(QStringLiteral("SecondeTimeOut"));
    s.SecondeRefreshEcole = file.ReadRequiredInteger(QStringLiteral("SecondeRefreshEcole"));
}

bool KioskIni::ReadSettings()
{
    return Guard([this] {
        if (m_profile == KioskProfile::OrderingTerminal) {
            // The row of this computer, when the meals administration holds
            // one, says it all; the file only makes the first row.
            TRepasMachines machines;
            // The row is looked up by network address and Windows user together. When it is found
            // the file is not even opened, and settings not copied below keep their present
            // values.
            if (const TRepasMachine *m = machines.FindMachine(Poste.ADRESSE_MAC, Poste.USER_WINDOWS)) {
                KioskSettings &s = Settings;
                s.OnlySandwich = m->ONLY_SANDWICH;
                s.ModeBorneCommande = m->MODE_BORNE_COMMANDE;
                s.MultiRepasReservation = m->MULTI_REPAS_RESERVATION;
                s.MultiSupplement = m->MULTI_SUPPLEMENT;
                s.ActiveBoutonWindows = m->ACTIVE_BOUTON_WINDOWS;
                s.SecondeAffichageSolde = m->SECONDE_AFFICHAGE_SOLDE;
                s.SecondeTimeOut = m->SECONDE_TIME_OUT;
                s.SecondeRefreshEcole = m->SECONDE_REFRESH_ECOLE;
                // Registered without settings here, unlike the first registration below, which
                // passes those read from the file.
                MachineId = TRepasMachines::RegisterMachine(Poste, kTypeBorneReservation);
                return;
            }
            KioskIniFile file(m_path);
            file.Load();
            ReadTerminalFile(file);
            file.Save();
            // Carries the same eight fields as the row branch above copies back. A setting added
            // to one list must be added to the other, or it is lost at the next start.
            TRepasMachine reglages;
            reglages.ONLY_SANDWICH = Settings.OnlySandwich;
            reglages.MODE_BORNE_COMMANDE = Settings.ModeBorneCommande;
            reglages.MULTI_REPAS_RESERVATION = Settings.MultiRepasReservation;
            reglages.MULTI_SUPPLEMENT = Settings.MultiSupplement;
            reglages.ACTIVE_BOUTON_WINDOWS = Settings.ActiveBoutonWindows;
            reglages.SECONDE_AFFICHAGE_SOLDE = Settings.SecondeAffichageSolde;
            reglages.SECONDE_TIME_OUT = Settings.SecondeTimeOut;
            reglages.SECONDE_REFRESH_ECOLE = Settings.SecondeRefreshEcole;
            MachineId = TRepasMachines::RegisterMachine(Poste, kTypeBorneReservation, &reglages);
            return;
        }
        KioskIniFile file(m_path);
        file.Load();
        if (m_profile == KioskProfile::MealKiosk)
            ReadMealKiosk(file);
        else
            ReadCardScan(file);
        // Tested after the profile's own keys are read; both branches fill the same five fields,
        // so the rest of the kiosk need not know their source.
        if (Offline)
            ReadCodeAndOptions(file);
        else
            TakeSchoolCodeAndOptions();
        // Without the database the kiosk cannot register: it is known to be
        // away, a warning at each offline start would tell nothing.
        if (m_profile == KioskProfile::MealKiosk && !Offline)
            MachineId = TRepasMachines::RegisterMachine(Poste, kTypeBorneCaisse);
        // Reading changes no line, so this only writes the loaded lines again, with their line
        // ends made uniform. It is not reached when a read or the registration throws.
        file.Save();
    });
}

bool KioskIni::WriteSettings()
{
    if (m_profile == KioskProfile::OrderingTerminal)
        return true;
    return Guard([this] {
        KioskIniFile file(m_path);
        // Loaded first so that keys not written below, such as BorneID or LimitationService,
        // survive the Save.
        file.Load();
        KioskSettings &s = Settings;
        file.WriteInteger(QStringLiteral("Mode"), s.Mode);
        file.WriteInteger(QStringLiteral("TypeRepas"), s.TypeRepas);
        if (m_profile == KioskProfile::MealKiosk) {
            file.WriteInteger(QStringLiteral("GroupeID"), s.GroupeID);
            file.WriteInteger(QStringLiteral("AffichageRepas"), s.AffichageRepas);
            // Offline the school year is unknown: the file keeps the last one.
            if (!Offline)
                file.WriteInteger(QStringLiteral("AnneeScolaire"), GlobalParams.ANNEE);
            file.WriteString(QStringLiteral("LibelleRepas"), s.LibelleRepas);
        } else {
            file.WriteString(QStringLiteral("LibelleRepas"), s.LibelleRepas);
            // Stamped with the moment of this write, in the format CreateSettingsFile uses.
            file.WriteString(QStringLiteral("DatePhoto"), IniDateHeure(Clock::Now()));
        }
        // Online the school's code and options, kept for an offline start.
        if (!Offline)
            WriteCodeAndOptions(file);
        file.Save();
        // Follows the same rule as ReadMealKiosk, and comes after Save so that a failed write
        // leaves the chosen meals as they were.
        if (m_profile == KioskProfile::MealKiosk && s.Mode == 0)
            s.RepasChoisis = {s.TypeRepas};
    });
}

bool KioskIni::WriteStartDate()
{
    // Works for every profile, the terminal included. Load keeps the other keys, and a missing
    // file is created with this single one.
    return Guard([this] {
        KioskIniFile file(m_path);
        file.Load();
        file.WriteString(QStringLiteral("DerniereDateAllumage"),
                         Clock::Today().ToDate().toString(QStringLiteral("dd/MM/yyyy")));
        file.Save();
    });
}
