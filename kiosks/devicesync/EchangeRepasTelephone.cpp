/*
 * Exchanges meal data with a school's handheld scanner, by cable or through an FTP server, and
 * records what comes back. On the way out, the meal types, pupils and pending reservations are
 * turned into bytes, written to a local exchange folder, then copied to the phone or uploaded. On
 * the way in, a file is fetched into a receiving folder, parsed line by line, checked, recorded,
 * and then archived or put in quarantine. Whether the local file is still in place after
 * integration decides if the phone's copy may be deleted, so the moves must follow the recording.
 * Fingerprints of recorded files, the log and a busy flag are shared between runs.
 */
#include "kiosks/devicesync/EchangeRepasTelephone.h"

#include "absences/ClientFtpScans.h"
#include "absences/TerminalScanner.h"
#include "core/GlobalRecords.h"
#include "core/TransactionArgent.h"
#include "core/base/Clock.h"
#include "core/base/CurrencyFormat.h"
#include "core/base/DateRoutines.h"
#include "core/base/FileRoutines.h"
#include "core/base/Folders.h"
#include "core/base/TextRoutines.h"
#include "meals/Class_RepasEleves.h"
#include "meals/Class_TypesRepas.h"
#include "model/school/Class_GroupeClasse.h"
#include "model/school/Class_Personnel.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "students/TelephoneScanner.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStringDecoder>

namespace {

// ---------------------------------------------------------------- reading

struct EchRepasLigneBrute
{
    // Position in the raw file, counted from 1 with blank lines included, so it matches what a
    // text editor shows.
    int numero = 0;
    QString texte;
    // Empty when the line could be decoded; otherwise the text must not be parsed.
    QString erreur;
};

QString EchRepasErreur(const QString &fichier, int ligne, const QString &texte)
{
    return QStringLiteral("%1, ligne %2 : %3").arg(fichier).arg(ligne).arg(texte);
}

// The five codes Windows-1252 leaves unassigned, and the control codes a
// device never writes inside a line, make a line unreadable.
bool EchRepasOctetIllisible(unsigned char b)
{
    return b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D || (b < 0x20 && b != '\t');
}

// Cuts the file into non-blank lines and decodes each one. A leading UTF-8 mark selects UTF-8, and
// its absence selects Windows-1252. Splitting before decoding works in both cases because the byte
// of a line feed never occurs inside a multi-byte UTF-8 character. The flag vide also becomes true
// for a file made of blank lines.
QList<EchRepasLigneBrute> EchRepasLignes(const QByteArray &octets, bool &vide)
{
    const bool utf8 = octets.startsWith("\xEF\xBB\xBF");
    const QByteArray corps = utf8 ? octets.mid(3) : octets;
    QList<EchRepasLigneBrute> lignes;
    const QList<QByteArray> brutes = corps.split('\n');
    for (int i = 0; i < brutes.size(); ++i) {
        QByteArray l = brutes[i];
        // One carriage return is removed so that CRLF files pass. Left in place, it would count as
        // a control code and make the line unreadable.
        if (l.endsWith('\r'))
            l.chop(1);
        if (l.trimmed().isEmpty())
            continue;
        EchRepasLigneBrute b;
        b.numero = i + 1;
        bool illisible = false;
        if (utf8) {
            // A mark past the file's first is text, not a mark to drop.
            QStringDecoder decodeur(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
            b.texte = decodeur(l);
            illisible = decodeur.hasError();
            // The decoder accepts control codes as valid UTF-8, so they are tested separately,
            // with the tab allowed as in the other branch.
            for (QChar c : std::as_const(b.texte))
                illisible = illisible || (c.unicode() < 0x20 && c != QLatin1Char('\t'));
        } else {
            b.texte.reserve(l.size());
            for (char c : std::as_const(l)) {
                const auto u = static_cast<unsigned char>(c);
                illisible = illisible || EchRepasOctetIllisible(u);
                b.texte += Cp1252Char(u);
            }
        }
        if (illisible)
            b.erreur = QStringLiteral("la ligne contient des caractères illisibles.");
        // An unreadable line is kept with its error rather than dropped, so that the reader can
        // report it and the file is not taken for a good one.
        lignes << b;
    }
    vide = lignes.isEmpty();
    return lignes;
}

// Accepts digits with optional surrounding spaces, and a leading minus when the caller allows it.
// The check comes before toInt because toInt alone would also take "+5". A lone "-" is refused,
// and so is a number too large for an int, through ok.
bool EchRepasEntier(const QString &texte, int &valeur, bool negatifPermis = false)
{
    const QString t = texte.trimmed();
    if (t.isEmpty())
        return false;
    for (int i = 0; i < t.size(); ++i)
        if (!t[i].isDigit() && !(negatifPermis && i == 0 && t[i] == QLatin1Char('-') && t.size() > 1))
            return false;
    bool ok = false;
    valeur = t.toInt(&ok);
    return ok;
}

// Compares with '0' to '9' directly, since QChar::isDigit also accepts the digits of other
// scripts. An empty text is refused.
bool EchRepasChiffres(const QString &texte)
{
    if (texte.isEmpty())
        return false;
    for (QChar c : texte)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Reads eight digits as year, month, day: "20240315" gives 15 March 2024. A wrong length gives a
// null date and an impossible day such as "20240230" an invalid one, so callers need only test
// isValid.
QDate EchRepasDate(const QString &texte)
{
    const QString t = texte.trimmed();
    if (t.size() != 8 || !EchRepasChiffres(t))
        return {};
    return QDate(t.left(4).toInt(), t.mid(4, 2).toInt(), t.mid(6, 2).toInt());
}

// Reads six digits as hours, minutes, seconds: "121500" gives 12:15:00. "240000" has the right
// length but yields an invalid time.
QTime EchRepasHeure(const QString &texte)
{
    const QString t = texte.trimmed();
    if (t.size() != 6 || !EchRepasChiffres(t))
        return {};
    return QTime(t.left(2).toInt(), t.mid(2, 2).toInt(), t.mid(4, 2).toInt());
}

// Shared reading loop for the two incoming formats. The function lit fills one row from the fields
// split on ";" and returns an empty text on success or the reason for refusal. Good rows and
// errors are collected side by side, and it is left to the caller to decide what an error means
// for the whole file.
template <typename T>
TLectureAppareil<T> EchRepasLecture(const QByteArray &octets, const QString &fichier,
                                    const std::function<QString(const QStringList &, T &)> &lit)
{
    TLectureAppareil<T> lecture;
    const QList<EchRepasLigneBrute> lignes = EchRepasLignes(octets, lecture.vide);
    for (const EchRepasLigneBrute &b : lignes) {
        QString erreur = b.erreur;
        T rangee;
        // Set before parsing so that later checks, such as an unknown buyer, can still name the
        // line.
        rangee.ligne = b.numero;
        if (erreur.isEmpty())
            erreur = lit(b.texte.split(QLatin1Char(';')), rangee);
        if (erreur.isEmpty())
            lecture.lignes << rangee;
        else
            lecture.erreurs << TErreurLigneAppareil{fichier, b.numero,
                                                    EchRepasErreur(fichier, b.numero, erreur)};
    }
    return lecture;
}

// ---------------------------------------------------------------- folders and files

QString EchRepasChemin(const QString &dossier, const QString &nom)
{
    return QDir(dossier).filePath(nom);
}

// The flag lu tells a file that cannot be opened from one that is empty, since both return no
// bytes.
QByteArray EchRepasLitFichier(const QString &chemin, bool &lu)
{
    QFile f(chemin);
    lu = f.open(QIODevice::ReadOnly);
    return lu ? f.readAll() : QByteArray();
}

// Both callbacks are optional. The message handler runs after the progress call, so outside code
// may get control between two steps of an exchange.
void EchRepasEtape(const TSuiviScan &suivi, int pas, int total, const QString &texte,
                   const QString &detail = {})
{
    if (suivi.progression)
        suivi.progression(pas, total, texte, detail);
    if (suivi.traiteMessages)
        suivi.traiteMessages();
}

// A log that cannot be written does not stop the exchange. Its error is added once to the list,
// however many entries fail for the same reason; without a list it is dropped.
void EchRepasLog(const QString &dossier, const QString &texte, QStringList *erreurs = nullptr)
{
    QString erreur;
    if (!AjouteLogScan(dossier, texte, erreur) && erreurs && !erreurs->contains(erreur))
        *erreurs << erreur;
}

QString EchRepasMessageCsv(const QString &raison)
{
    return QStringLiteral(
               "Une erreur s'est produite pendant l'ouverture du fichier csv.\r\nLe code d'erreur est :") +
           raison;
}

// The fingerprints of the files already validated: a copy of a file that
// comes back (a move or a delete on the phone failed) records nothing twice,
// even where MULTI_SCAN lets the same meal be recorded twice.
QString EchRepasFichierEmpreintes(const QString &dossier)
{
    return EchRepasChemin(EchRepasChemin(dossier, kEchangeFichiersTraites),
                          QStringLiteral("empreintes.quio"));
}

// Computed on the raw bytes, so a single changed character makes another file of it. The
// hexadecimal form contains no line feed, which lets the register hold one fingerprint per line.
QByteArray EchRepasEmpreinte(const QByteArray &octets)
{
    return QCryptographicHash::hash(octets, QCryptographicHash::Sha256).toHex();
}

// A register that cannot be opened, as before the first validation, counts as holding no
// fingerprint.
bool EchRepasDejaValide(const QString &dossier, const QByteArray &empreinte)
{
    QFile f(EchRepasFichierEmpreintes(dossier));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &l : f.readAll().split('\n'))
        if (l.trimmed() == empreinte)
            return true;
    return false;
}

// Appends, so earlier fingerprints stay. The folder is created first because this may be the first
// write into it.
void EchRepasMemoriseEmpreinte(const QString &dossier, const QByteArray &empreinte)
{
    QDir().mkpath(EchRepasChemin(dossier, kEchangeFichiersTraites));
    QFile f(EchRepasFichierEmpreintes(dossier));
    if (f.open(QIODevice::Append))
        f.write(empreinte + '\n');
}

// Into "FichiersTraités" under a time-stamped name; the copy in the
// receiving folder goes only once the archive holds it.
bool EchRepasArchive(const QString &fichier, const QString &dossier)
{
    const QString cible = EchRepasChemin(dossier, kEchangeFichiersTraites);
    QDir().mkpath(cible);
    QString nom = NomFichierValide(QFileInfo(fichier).fileName(), Clock::Now());
    // Looks for a free name: if "a.txt" is taken it tries "a (2).txt", then "a (2) (3).txt", since
    // each try builds on the previous name.
    for (int n = 2; QFile::exists(EchRepasChemin(cible, nom)); ++n)
        nom = QFileInfo(nom).completeBaseName() + QStringLiteral(" (%1).").arg(n) + QFileInfo(nom).suffix();
    // QFile::rename does not overwrite an existing target, and where a plain rename is impossible
    // it copies and then removes the source. On failure the file stays in the receiving folder.
    return QFile::rename(fichier, EchRepasChemin(cible, nom));
}

// Moves a rejected file away and adds a message in both outcomes. Once it is moved, the receiving
// folder is free again, which RecoitDuTelephone takes as leave to delete the phone's copy.
bool EchRepasQuarantaine(const QString &fichier, const QString &dossier, QStringList &erreurs)
{
    QString erreur;
    QString nouveau;
    if (!MetFichierEnQuarantaine(fichier, EchRepasChemin(dossier, kEchangeQuarantaine), erreur, &nouveau)) {
        erreurs << erreur;
        return false;
    }
    erreurs << QStringLiteral("Le fichier %1 a été mis de côté dans %2 : rien n'en a été enregistré.")
                   .arg(QFileInfo(fichier).fileName(), QDir::toNativeSeparators(nouveau));
    return true;
}

// Accepts a null pupil and a pupil without a class; both show as "Inconnu".
QString EchRepasClasse(const TEleve *e)
{
    return e && e->Classe ? e->Classe->GetLibelle() : QStringLiteral("Inconnu");
}

// Holds the single reception object behind the setter and getter at the end of the file. It is
// created on first use, which avoids depending on the order of static initialisation.
TReceptionTablettesRepas &EchRepasReceptionTablettes()
{
    static TReceptionTablettesRepas reception;
    return reception;
}

// Returns a reference so that TEchangeRepasEnCours can both test and change the same flag. It is a
// plain bool without a lock, so it relies on use from one thread.
bool &EchRepasEnCours()
{
    static bool enCours = false;
    return enCours;
}

} // namespace

// ---------------------------------------------------------------- folder

QString DossierEchangeRepas()
{
    const QString dossier = QDir(GetScannersFolder()).filePath(QStringLiteral("EchangeRepas"));
    // The owner-only permissions are set when the folder is created here. An existing folder keeps
    // the ones it has.
    if (!QFileInfo::exists(dossier) && QDir().mkpath(dossier))
        QFile::setPermissions(dossier, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return dossier;
}

// ---------------------------------------------------------------- pure files

QString LigneReceptionRepas(const TRepasEleve &r, const QString &matricule)
{
    // The order is the format: fields carry no name, so inserting or moving one shifts the meaning
    // of those after it. Seventeen fixed fields come first, then the supplements. Flags are
    // written as "1" or "0".
    QStringList champs{QString::number(r.Id),
                       matricule,
                       QString::number(r.REPAS_TYPE_ID),
                       FormatDateShort(r.DATE_REPAS),
                       FormatDateShort(r.HEURE_REPAS),
                       FormatMontantCourt(r.COUT),
                       r.FLG_REPAS_PRIS ? QStringLiteral("1") : QStringLiteral("0"),
                       QString::number(r.PERSONNEL_ID),
                       r.FLG_FACTURER ? QStringLiteral("1") : QStringLiteral("0"),
                       r.FLG_RESERVATION ? QStringLiteral("1") : QStringLiteral("0"),
                       QString::number(r.ANNEE_SCOLAIRE),
                       QString::number(r.BORNE_ID),
                       r.CODE_RANGEE,
                       QString::number(r.NUMERO),
                       QString::number(r.ACHAT_BY_ID),
                       r.CODE_USER,
                       FormatDateShort(r.DATE_ENREGISTREMENT)};
    // Each slot is written, a zero one included, so the number of fields does not depend on how
    // many supplements were chosen.
    for (int s : r.TYPE_SUPPLEMENT)
        champs << QString::number(s);
    return LigneAppareil(champs);
}

// Derives the pupil lines of one station from those of the other by changing the type code in the
// 27th field: 1 becomes 2, 2 becomes 1 and 3 stays. With another code the field is taken out and
// nothing put back, which leaves the line one field shorter.
QStringList LignesElevesFenetreDepuisBorne(const QStringList &lignesBorne)
{
    QStringList lignes;
    lignes.reserve(lignesBorne.size());
    for (const QString &ligne : lignesBorne) {
        // A pupil line: 27 fields, each followed by ";".
        QStringList champs = ligne.split(QLatin1Char(';'));
        // The final ";" makes split return an empty last piece, hence 28 pieces for 27 fields.
        // Lines of another size are not pupil lines and pass unchanged.
        if (champs.size() != 28) {
            lignes << ligne;
            continue;
        }
        // Copied before removeAt, because afterwards index 26 designates the piece that followed.
        const QString type = champs[26];
        champs.removeAt(26);
        if (type == QLatin1String("1"))
            champs.insert(26, QStringLiteral("2"));
        else if (type == QLatin1String("2"))
            champs.insert(26, QStringLiteral("1"));
        else if (type == QLatin1String("3"))
            champs.insert(26, QStringLiteral("3"));
        lignes << champs.join(QLatin1Char(';'));
    }
    return lignes;
}

// Expects the meal number, the handed-out mark, the date and the time. "42;1;20240315;121500" is
// meal 42, handed out on 15 March 2024 at 12:15. Further fields are ignored, and a single invalid
// field refuses the line.
TLectureAppareil<TLigneRepasPris> LitRepasPris(const QByteArray &octets, const QString &fichier)
{
    return EchRepasLecture<TLigneRepasPris>(
        octets, fichier, [](const QStringList &champs, TLigneRepasPris &r) -> QString {
            if (champs.size() < 4)
                return QStringLiteral("la ligne est incomplète (4 champs attendus).");
            if (!EchRepasEntier(champs[0], r.repasEleveId))
                return QStringLiteral("le numéro de repas « %1 » n'est pas un nombre.").arg(champs[0]);
            // Anything other than "1" means not handed out and is not an error; IntegreRepasPris
            // then skips the line.
            r.donne = champs[1].trimmed() == QLatin1String("1");
            const QDate jour = EchRepasDate(champs[2]);
            if (!jour.isValid())
                return QStringLiteral("la date « %1 » n'est pas valide.").arg(champs[2]);
            const QTime heure = EchRepasHeure(champs[3]);
            if (!heure.isValid())
                return QStringLiteral("l'heure « %1 » n'est pas valide.").arg(champs[3]);
            r.quand = TDateTime::FromDateTime(QDateTime(jour, heure));
            return {};
        });
}

// Expects meal type, date and buyer, then optionally a time, nine supplement fields and a
// reservation mark. "3;20240315;A12;121500" is a type 3 meal bought by A12 at 12:15, without
// supplement or reservation.
TLectureAppareil<TLigneAchatDirect> LitListRepas(const QByteArray &octets, const QString &fichier)
{
    return EchRepasLecture<TLigneAchatDirect>(
        octets, fichier, [](const QStringList &champs, TLigneAchatDirect &r) -> QString {
            if (champs.size() < 3)
                return QStringLiteral("la ligne est incomplète (3 champs au moins attendus).");
            // Negative numbers are let through because -1 marks a line that IntegreAchatsDirects
            // skips. Other negative types meet the catalogue lookup there.
            if (!EchRepasEntier(champs[0], r.typeRepas, true))
                return QStringLiteral("le type de repas « %1 » n'est pas un nombre.").arg(champs[0]);
            const QDate jour = EchRepasDate(champs[1]);
            if (!jour.isValid())
                return QStringLiteral("la date « %1 » n'est pas valide.").arg(champs[1]);
            r.date = TDateTime::FromDate(jour);
            r.acheteur = champs[2].trimmed();
            // A -1 line needs no buyer, but its date has already had to be valid.
            if (r.typeRepas != -1 && r.acheteur.isEmpty())
                return QStringLiteral("l'acheteur n'est pas indiqué.");
            if (champs.size() > 3) {
                const QTime heure = EchRepasHeure(champs[3]);
                // A missing or invalid time leaves the field blank without refusing the line, as
                // the time is only displayed and takes no part in the recording.
                if (heure.isValid())
                    r.heure = heure.toString(QStringLiteral("HH:mm:ss"));
            }
            // Fields 4 to 12 hold the supplements. Blank or non-numeric ones are passed over, so
            // the list closes up: "5", "", "8" gives 5 and 8.
            for (int i = 4; i <= 12 && i < champs.size(); ++i)
                if (EchRepasChiffres(champs[i].trimmed()))
                    r.supplements << champs[i].trimmed().toInt();
            r.reservation = champs.size() > 13 && champs[13].trimmed() == QLatin1String("1");
            return {};
        });
}

// ---------------------------------------------------------------- files over the year

QByteArray OctetsReceptionRepas(TEcole *ecole)
{
    // Uses the server's date with its time removed, so a wrong clock on the workstation does not
    // change which day's meals are listed.
    TRepasDateDuJour jour(ecole->AnneeScolaire, DateOnly(ecole->GetDateServeur()), ecole->AnneePassee);
    QStringList lignes;
    TPersonnels *personnels = ecole->GetPersonnels();
    for (int i = 0; i < jour.Count(); ++i) {
        const TRepasEleve *r = jour.GetItem(i);
        // What goes to the phone is what remains to be handed out: reserved meals not yet taken.
        if (!r->FLG_RESERVATION || r->FLG_REPAS_PRIS)
            continue;
        QString matricule;
        if (const TEleve *e = r->ELEVE_ID ? ecole->GetEleveById(r->ELEVE_ID) : nullptr)
            matricule = e->GetMatricule();
        // Runs after the pupil lookup, so a staff member who is found takes precedence. If neither
        // is found, the field stays empty and the line is still written.
        if (const TPersonnel *p =
                r->PERSONNEL_ID && personnels ? personnels->GetById(r->PERSONNEL_ID) : nullptr)
            matricule = p->Matricule;
        lignes << LigneReceptionRepas(*r, matricule);
    }
    return OctetsAppareil(lignes);
}

QByteArray OctetsTypeRepasTelephone(TEcole *ecole)
{
    // Without a catalogue the list stays empty and a file is still produced.
    QList<TTypeRepas *> types;
    if (TTypesRepas *catalogue = ecole->GetTypesRepas())
        for (int i = 0; i < catalogue->Count(); ++i)
            types << catalogue->GetItem(i);
    return OctetsAppareil(LignesTypeRepasTelephone(types, GlobalParams.FLG_TARIF));
}

QByteArray OctetsElevesEchangeRepas(TEcole *ecole, TPosteEchangeRepas poste)
{
    // Both stations start from the same list, so the choice of pupils is made in one place and
    // only the type code differs.
    const QStringList borne = LignesElevesBorneRepas(ecole);
    return OctetsAppareil(poste == TPosteEchangeRepas::Borne ? borne : LignesElevesFenetreDepuisBorne(borne));
}

// Writes the three files to the folder without needing a phone. A failure does not stop the
// others; an empty result means that all three were written.
QStringList EcritFichiersEchangeRepas(TEcole *ecole, TPosteEchangeRepas poste, const QString &dossier)
{
    QStringList erreurs;
    // Contents are produced by functions so that each file is built just before it is written. The
    // names must stay those that the cable and FTP transfers look for.
    const std::pair<QString, std::function<QByteArray()>> fichiers[] = {
        {kAppareilsTypeRepasTxt, [ecole] { return OctetsTypeRepasTelephone(ecole); }},
        {kAppareilsElevesTxt, [ecole, poste] { return OctetsElevesEchangeRepas(ecole, poste); }},
        {kEchangeReceptionRepas, [ecole] { return OctetsReceptionRepas(ecole); }},
    };
    for (const auto &[nom, octets] : fichiers) {
        QString erreur;
        if (!EcritFichierAppareil(EchRepasChemin(dossier, nom), octets(), erreur))
            erreurs << EchRepasMessageCsv(erreur);
    }
    return erreurs;
}

// ---------------------------------------------------------------- log

bool AjouteLogScan(const QString &dossier, const QString &texte, QString &erreur)
{
    QDir().mkpath(dossier);
    QFile f(EchRepasChemin(dossier, kEchangeLogScan));
    // Must be read before opening, because append mode creates the file and the header would then
    // be left out.
    const bool nouveau = !f.exists();
    if (!f.open(QIODevice::Append)) {
        erreur = EchRepasMessageCsv(f.errorString());
        return false;
    }
    QStringList lignes;
    if (nouveau)
        lignes << QStringLiteral("Date; Heure; Action");
    const TDateTime maintenant = Clock::Now();
    // Line breaks in the text become spaces so that one event stays on one line.
    lignes << FormatDateShort(maintenant) + QLatin1Char(';') + FormatTimeLong(maintenant) + QLatin1Char(';') +
                  ReplaceLineBreaksWith(texte, QStringLiteral(" "));
    if (f.write(OctetsAppareil(lignes)) < 0) {
        erreur = EchRepasMessageCsv(f.errorString());
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- cable

TEnvoiEchangeRepas EnvoieVersTelephone(TEcole *ecole, TTelephoneScanner &telephone, TPosteEchangeRepas poste,
                                       const QString &dossier, const TSuiviScan &suivi)
{
    // Writes the files locally, then replaces the phone's copies of those that were written. An
    // unavailable scanner returns at once without a log entry, while a disconnected one is logged;
    // both leave connecte false.
    TEnvoiEchangeRepas envoi;
    if (!telephone.Disponible())
        return envoi;
    // Progress runs from 0 to 10: 0 for the check, 1 to 3 for writing, 4 to 9 for the copies at
    // two steps each, and 10 at the end.
    EchRepasEtape(suivi, 0, 10, QStringLiteral("Vérification du scanner"));
    EchRepasLog(dossier, QStringLiteral("Vérification si le scanner est connecté"), &envoi.erreurs);
    if (!telephone.EstConnecte()) {
        EchRepasLog(dossier, QStringLiteral("Le scanner n'est pas connecté"), &envoi.erreurs);
        EchRepasEtape(suivi, 10, 10, QStringLiteral("Le scanner n'est pas connecté"));
        return envoi;
    }
    envoi.connecte = true;

    struct Ecriture
    {
        int pas;
        QString etape, debut, fin, nom;
        std::function<QByteArray()> octets;
    };
    // All files are written before anything on the phone is touched. The order of the table is the
    // order of the steps shown.
    const Ecriture ecritures[] = {
        {1, QStringLiteral("Création du fichier repas"), QStringLiteral("Création du fichier TypeRepas"),
         QStringLiteral("Création du fichier typeRepas terminé"), kAppareilsTypeRepasTxt,
         [ecole] { return OctetsTypeRepasTelephone(ecole); }},
        {2, QStringLiteral("Création du fichier élèves"), QStringLiteral("Création du fichier élèves"),
         QStringLiteral("Création du fichier élèves terminé"), kAppareilsElevesTxt,
         [ecole, poste] { return OctetsElevesEchangeRepas(ecole, poste); }},
        {3, QStringLiteral("Création du fichier réception repas"),
         QStringLiteral("Création du fichier réception repas"),
         QStringLiteral("Création du fichier réception repas terminé"), kEchangeReceptionRepas,
         [ecole] { return OctetsReceptionRepas(ecole); }},
    };
    // Names of the files that reached the local folder. The copy loop relies on it so as not to
    // delete a phone file that has no replacement.
    QStringList ecrits;
    for (const Ecriture &e : ecritures) {
        EchRepasEtape(suivi, e.pas, 10, e.etape);
        EchRepasLog(dossier, e.debut, &envoi.erreurs);
        QString erreur;
        if (EcritFichierAppareil(EchRepasChemin(dossier, e.nom), e.octets(), erreur))
            ecrits << e.nom;
        else
            envoi.erreurs << EchRepasMessageCsv(erreur);
        EchRepasLog(dossier, e.fin, &envoi.erreurs);
    }

    struct Copie
    {
        // Step shown for the deletion; the copy uses the next one, so entries are spaced by two.
        int pas;
        QString effacement, logEffacement, copie, logCopie, nom, cible, logNom;
    };
    const Copie copies[] = {
        {4,
         QStringLiteral("Effacement du fichier repas sur le scan"),
         QStringLiteral("typeRepas"),
         QStringLiteral("Copie du fichier repas sur le scan"),
         QStringLiteral("TypeRepas"),
         kAppareilsTypeRepasTxt,
         QLatin1String(kDossierParamsTelephone),
         {}},
        {6,
         QStringLiteral("Effacement du fichier réception repas sur le scan"),
         QStringLiteral("ReceptionRepas"),
         QStringLiteral("Copie du fichier reception repas sur le scan"),
         QStringLiteral("ReceptionRepas"),
         kEchangeReceptionRepas,
         QLatin1String(kDossierParamsTelephone),
         {}},
        {8,
         QStringLiteral("Effacement du fichier élèves sur le scan"),
         QStringLiteral("Eleves"),
         QStringLiteral("Copie du fichier Eleves sur le scan"),
         QStringLiteral("Eleves"),
         kAppareilsElevesTxt,
         kEchangeDossierFichiersPhone,
         {}},
    };
    for (const Copie &c : copies) {
        // A file that could not be written leaves the phone's copy alone.
        if (!ecrits.contains(c.nom))
            continue;
        EchRepasEtape(suivi, c.pas, 10, c.effacement);
        const QString fichier = QStringLiteral(" sur le scanner");
        EchRepasLog(dossier, QStringLiteral("Effacement du fichier ") + c.logEffacement + fichier,
                    &envoi.erreurs);
        // The old copy is removed before the new one is sent, and only if the phone has it.
        if (telephone.FichierExiste(c.nom))
            telephone.Supprime(c.nom);
        EchRepasLog(dossier,
                    QStringLiteral("Effacement du fichier ") + c.logEffacement + fichier +
                        QStringLiteral(" terminé"),
                    &envoi.erreurs);
        EchRepasEtape(suivi, c.pas + 1, 10, c.copie);
        EchRepasLog(dossier, QStringLiteral("Copie du fichier ") + c.logCopie + fichier, &envoi.erreurs);
        telephone.CopieVersTelephone(EchRepasChemin(dossier, c.nom), c.cible);
        EchRepasLog(dossier,
                    QStringLiteral("Copie du fichier ") + c.logCopie + fichier + QStringLiteral(" terminé"),
                    &envoi.erreurs);
    }
    EchRepasEtape(suivi, 10, 10, QStringLiteral("Envoi terminé"));
    // Counts the files written on the computer. The 3 must follow the size of the table above if a
    // file is added.
    envoi.envoye = ecrits.size() == 3;
    return envoi;
}

// Marks reserved meals as taken from the phone's file and returns true once they are saved. A
// recorded or quarantined file leaves its folder, while an unreadable one, or one whose save
// failed, stays and will be read again. RecoitDuTelephone depends on that difference.
bool IntegreRepasPris(TEcole *ecole, const QString &fichier, const QString &dossier,
                      QList<TLigneResultatEchange> &lignes, QStringList &erreurs, const TSuiviScan &suivi)
{
    const QString nom = QFileInfo(fichier).fileName();
    bool lu = false;
    const QByteArray octets = EchRepasLitFichier(fichier, lu);
    if (!lu) {
        erreurs << QStringLiteral("Le fichier %1 ne peut pas être lu.").arg(nom);
        return false;
    }
    const TLectureAppareil<TLigneRepasPris> lecture = LitRepasPris(octets, nom);
    // Checked before any meal is loaded, so the valid lines of a rejected file are not recorded
    // either.
    if (!lecture.Valide()) {
        for (const TErreurLigneAppareil &e : lecture.erreurs)
            erreurs << e.message;
        EchRepasQuarantaine(fichier, dossier, erreurs);
        return false;
    }
    const QByteArray empreinte = EchRepasEmpreinte(octets);
    const TDateTime serveur = DateOnly(ecole->GetDateServeur());
    // Loads the last seven days up to the server's date: on 15 March, from 8 March on. A line
    // about an older meal finds nothing below and is skipped.
    TRepasEleveByDate repas(ecole->AnneeScolaire, serveur - 7, serveur, ecole->AnneePassee);
    TTypesRepas *types = ecole->GetTypesRepas();
    TPersonnels *personnels = ecole->GetPersonnels();
    QList<TLigneResultatEchange> nouvelles;
    // The last index is used as total so that the bar ends full: five lines run from 0 to 4 out of
    // 4. The minimum of 1 avoids a zero total for one line or none.
    const int total = std::max(1, int(lecture.lignes.size()) - 1);
    for (int i = 0; i < lecture.lignes.size(); ++i) {
        const TLigneRepasPris &l = lecture.lignes[i];
        EchRepasEtape(suivi, i, total, QStringLiteral("Traitement des repas du scan"));
        TRepasEleve *r = repas.FindById(l.repasEleveId);
        // An old meal, one the database does not hold or one not handed out
        // changes nothing, as the phone keeps no record of why.
        if (!r || !l.donne)
            continue;
        // The same meal with the same time of handing out has already been recorded. Leaving it
        // untouched lets a file be read twice without changing the database.
        const bool identique = r->FLG_REPAS_PRIS && r->TYPE_REPAS_PRIS == 2 && r->DATE_REPAS_PRIS == l.quand;
        if (!identique) {
            r->FLG_REPAS_PRIS = true;
            r->TYPE_REPAS_PRIS = 2;
            r->DATE_REPAS_PRIS = l.quand;
            // Only an unchanged record is promoted to modified, so that another pending state is
            // not overwritten.
            if (r->State == osNoChange)
                r->State = osModified;
        }
        const TEleve *e = r->ELEVE_ID ? ecole->GetEleveById(r->ELEVE_ID) : nullptr;
        // Staff are looked up only when no pupil was found, so at most one of the two pointers is
        // set for the display.
        const TPersonnel *p =
            !e && r->PERSONNEL_ID && personnels ? personnels->GetById(r->PERSONNEL_ID) : nullptr;
        const TTypeRepas *t = types ? types->FindById(r->REPAS_TYPE_ID) : nullptr;
        TLigneResultatEchange rangee;
        // 0 marks a newly recorded line, 2 one that changed nothing.
        rangee.image = identique ? 2 : 0;
        rangee.colonnes = {FormatDateShort(l.quand), FormatTimeLong(l.quand),
                           e   ? e->GetNomPrenom()
                           : p ? p->Nom.toUpper() + QLatin1Char(' ') + p->Prenom
                               : QStringLiteral("Inconnu"),
                           p ? QString() : EchRepasClasse(e), t ? t->LIBELLE : QString()};
        nouvelles << rangee;
    }
    // The rows wait in a separate list until this succeeds; a failed save therefore shows no meal
    // as recorded and leaves the file in place for the next reception.
    if (!repas.Save()) {
        erreurs << QStringLiteral("Les repas du fichier %1 n'ont pas pu être enregistrés : il sera relu à la "
                                  "prochaine réception.")
                       .arg(nom);
        return false;
    }
    EchRepasEtape(suivi, 100, 100, QStringLiteral("Traitement des repas du scan"));
    lignes << nouvelles;
    // Done after the save, so a file whose meals were not stored is not remembered as validated.
    EchRepasMemoriseEmpreinte(dossier, empreinte);
    if (!EchRepasArchive(fichier, dossier))
        erreurs << QStringLiteral("Le fichier %1 est enregistré mais n'a pas pu être rangé dans « %2 ».")
                       .arg(nom, kEchangeFichiersTraites);
    return true;
}

// Records the purchases made on the phone, in three stages: resolve each line, refuse the file if
// need be, then record. Unknown buyers or invalid lines send it to quarantine, missing meal
// settings leave it in place, and otherwise it is recorded and archived. Only the last case
// returns true.
bool IntegreAchatsDirects(TEcole *ecole, const QString &fichier, const QString &dossier,
                          QList<TLigneResultatEchange> &lignes, QStringList &erreurs, const TSuiviScan &suivi)
{
    const QString nom = QFileInfo(fichier).fileName();
    bool lu = false;
    const QByteArray octets = EchRepasLitFichier(fichier, lu);
    if (!lu) {
        erreurs << QStringLiteral("Le fichier %1 ne peut pas être lu.").arg(nom);
        return false;
    }
    const TLectureAppareil<TLigneAchatDirect> lecture = LitListRepas(octets, nom);
    // Parsing errors do not stop the work here: they are joined by the unknown buyers found below,
    // so that one pass reports them together.
    QStringList mauvaises;
    for (const TErreurLigneAppareil &e : lecture.erreurs)
        mauvaises << e.message;

    // Every buyer and every meal type resolved before anything is recorded:
    // a file is recorded whole or not at all.
    struct Achat
    {
        // Points into lecture.lignes, which must therefore outlive the list of purchases and stay
        // unmodified.
        const TLigneAchatDirect *ligne;
        TEleve *eleve = nullptr;
        TPersonnel *personnel = nullptr;
        // The type actually recorded, which differs from the line's own when that one is 0.
        int typeId = 0;
        TEcole::TSupplementsIds supplements{};
    };
    TTypesRepas *types = ecole->GetTypesRepas();
    TPersonnels *personnels = ecole->GetPersonnels();
    QList<Achat> achats;
    QList<TLigneResultatEchange> refusees;
    for (const TLigneAchatDirect &l : lecture.lignes) {
        // Such lines are skipped without a message. A file that holds nothing else records nothing
        // and is still archived.
        if (l.typeRepas == -1)
            continue;
        Achat a{&l};
        // The code is tried as a pupil's number, then as a pupil's card, then as a staff number,
        // and the first match wins. After the check below exactly one of the two pointers is set,
        // which the later choices between pupil and staff rely on.
        a.eleve = ecole->GetEleveByMatricule(l.acheteur);
        if (!a.eleve)
            a.eleve = ecole->GetEleveByCodeCarte(l.acheteur);
        if (!a.eleve && personnels)
            a.personnel = personnels->FindByMatricule(l.acheteur);
        if (!a.eleve && !a.personnel) {
            mauvaises << EchRepasErreur(nom, l.ligne,
                                        QStringLiteral("personne ne porte le code « %1 ».").arg(l.acheteur));
            continue;
        }
        // A type of 0 stands for the scanner's default: with SCAN_REPA1 at 4, a line with 0 is
        // recorded as type 4.
        a.typeId = l.typeRepas != 0 ? l.typeRepas : GlobalParams.SCAN_REPA1;
        int slot = 0;
        // Supplements unknown to the catalogue are left out and the others packed from the first
        // slot: 7, an unknown 99, then 8 fill slots 0 and 1 with 7 and 8. Those beyond the size of
        // the array are ignored, and unused slots stay at zero.
        for (int s : l.supplements)
            if (types && types->FindById(s) && slot < int(a.supplements.size()))
                a.supplements[size_t(slot++)] = s;
        QString refus;
        // Reached only when the line gives 0 and no default is set either.
        if (a.typeId == 0)
            refus = QStringLiteral("Aucun type de repas par défaut n'est attribué au scanner.");
        else if (!types || !types->FindById(a.typeId))
            refus = QStringLiteral("Le type de repas attribué n'existe pas dans la liste des repas.");
        if (!refus.isEmpty()) {
            TLigneResultatEchange r;
            r.image = 1;
            r.erreur = EchRepasErreur(nom, l.ligne, refus);
            r.colonnes = {FormatDateShort(l.date),
                          QString::number(l.typeRepas),
                          l.heure,
                          a.eleve ? a.eleve->GetNomPrenom()
                                  : a.personnel->Nom + QLatin1Char(' ') + a.personnel->Prenom,
                          a.eleve ? EchRepasClasse(a.eleve) : QString(),
                          l.reservation ? QStringLiteral("Oui") : QStringLiteral("Non")};
            refusees << r;
            continue;
        }
        achats << a;
    }
    // Comes before the refusals: a file with both kinds of problem is set aside, and its refused
    // rows are not displayed.
    if (!mauvaises.isEmpty()) {
        erreurs << mauvaises;
        EchRepasQuarantaine(fichier, dossier, erreurs);
        return false;
    }
    // No quarantine here, so the same file is tried again at the next reception, once the meal
    // types have been set.
    if (!refusees.isEmpty()) {
        // The settings are the school's to fix; the file waits for them.
        lignes << refusees;
        for (const TLigneResultatEchange &r : std::as_const(refusees))
            erreurs << r.erreur;
        return false;
    }

    const QByteArray empreinte = EchRepasEmpreinte(octets);
    // Covers a file already recorded that comes back under any name, since only the content is
    // compared.
    const bool dejaValide = EchRepasDejaValide(dossier, empreinte);
    QList<TLigneResultatEchange> nouvelles;
    {
        // One transaction covers the whole file and is committed once after the loop. The block
        // ends it before the fingerprint is stored and the rows are handed to the caller.
        TTransactionArgent transaction;
        const int total = std::max(1, int(achats.size()) - 1);
        for (int i = 0; i < achats.size(); ++i) {
            const Achat &a = achats[i];
            EchRepasEtape(suivi, i, total, QStringLiteral("Traitement des repas du scan"));
            // Stays false for a file already validated, and when the recording call reports that
            // it stored nothing; both show as image 2.
            bool enregistre = false;
            if (!dejaValide)
                enregistre =
                    a.eleve ? ecole->EnregistreRepasSynchro(a.eleve, a.typeId, a.ligne->date, 0,
                                                            a.supplements, a.ligne->reservation)
                            : ecole->EnregistreRepasSynchroPersonnel(a.personnel, a.typeId, a.ligne->date, 0,
                                                                     a.supplements, a.ligne->reservation);
            TLigneResultatEchange r;
            r.image = enregistre ? 0 : 2;
            r.colonnes = {FormatDateShort(a.ligne->date),
                          QString::number(a.typeId),
                          a.ligne->heure,
                          a.eleve ? a.eleve->GetNomPrenom()
                                  : a.personnel->Nom + QLatin1Char(' ') + a.personnel->Prenom,
                          a.eleve ? EchRepasClasse(a.eleve) : QString(),
                          a.ligne->reservation ? QStringLiteral("Oui") : QStringLiteral("Non")};
            nouvelles << r;
        }
        transaction.Commit();
    }
    EchRepasEtape(suivi, 100, 100, QStringLiteral("Traitement des repas du scan"));
    lignes << nouvelles;
    // Stored before archiving: if the move fails, the file will be read again from the receiving
    // folder, and this fingerprint keeps its purchases from being recorded a second time.
    if (!dejaValide)
        EchRepasMemoriseEmpreinte(dossier, empreinte);
    if (!EchRepasArchive(fichier, dossier))
        erreurs << QStringLiteral("Le fichier %1 est enregistré mais n'a pas pu être rangé dans « %2 ».")
                       .arg(nom, kEchangeFichiersTraites);
    return true;
}

// Fetches and integrates the meals handed out, then, for the window station only, the direct
// purchases. The two files are independent: a refusal of the first does not prevent the second
// from being received.
TReceptionEchangeRepas RecoitDuTelephone(TEcole *ecole, TTelephoneScanner &telephone,
                                         TPosteEchangeRepas poste, const QString &dossier,
                                         const TSuiviScan &suivi)
{
    TReceptionEchangeRepas reception;
    if (!telephone.Disponible())
        return reception;
    if (!telephone.EstConnecte()) {
        reception.erreurs << QStringLiteral(
            "Veuillez vérifier si votre scan est allumé et connecté à votre ordinateur.");
        return reception;
    }
    reception.connecte = true;
    // Each station has its own receiving folder, so a file left waiting by one is not picked up by
    // the other.
    const QString traitement = EchRepasChemin(
        dossier, poste == TPosteEchangeRepas::Borne ? kEchangeTraitementBorne : kEchangeTraitementFenetre);
    QDir().mkpath(traitement);
    QDir().mkpath(EchRepasChemin(dossier, kEchangeFichiersTraites));

    // A file left in the receiving folder by an earlier reception is
    // integrated first, and the phone's copy is fetched only once it is gone;
    // the phone's file is deleted only once its own copy was recorded or set
    // aside, never for a copy fetched earlier.
    const auto recoit = [&](const QString &fichierNom, const QString &logNom, auto integre, bool &integreOk) {
        // Returns whether a file was seen, while integreOk tells whether it was recorded. A
        // rejected file is thus seen but not recorded, and does not produce the message that there
        // is no new data.
        const QString local = EchRepasChemin(traitement, fichierNom);
        bool vu = false;
        if (QFile::exists(local)) {
            vu = true;
            integreOk = integre(local);
            // Still present means unreadable, waiting or impossible to move. Fetching now would
            // target the same path, so the phone is left alone.
            if (QFile::exists(local))
                return true;
        }
        EchRepasLog(dossier, QStringLiteral("Copie du fichier %1 sur le pc").arg(logNom), &reception.erreurs);
        telephone.CopieVersPC(fichierNom, local);
        EchRepasLog(dossier, QStringLiteral("Copie du fichier %1 sur le pc terminé").arg(logNom),
                    &reception.erreurs);
        // Nothing was at this path before the copy, so the presence of the file is what shows that
        // one arrived.
        if (!QFile::exists(local))
            return vu;
        // Replaces the result of a file left from an earlier reception. When the phone sends
        // nothing new, that earlier result stands.
        integreOk = integre(local);
        if (QFile::exists(local))
            return true;
        EchRepasLog(dossier, QStringLiteral("Effacement du fichier %1 sur le scanner").arg(logNom),
                    &reception.erreurs);
        // Also reached after a quarantine, since the content is then kept on the computer.
        telephone.Supprime(fichierNom);
        EchRepasLog(dossier, QStringLiteral("Effacement du fichier %1 sur le scanner terminé").arg(logNom),
                    &reception.erreurs);
        return true;
    };

    bool repasPrisOk = false;
    const bool repasPris = recoit(
        kEchangeRepasPris, QStringLiteral("RepasPris"),
        [&](const QString &local) {
            return IntegreRepasPris(ecole, local, dossier, reception.validations, reception.erreurs, suivi);
        },
        repasPrisOk);
    reception.repasPris = repasPrisOk;
    // The phone's list of reserved meals no longer matches the database once some are marked as
    // taken. It is kept when the validations were not recorded.
    if (repasPrisOk) {
        EchRepasLog(dossier, QStringLiteral("Effacement du fichier ReceptionRepas sur le scanner"),
                    &reception.erreurs);
        telephone.Supprime(kEchangeReceptionRepas);
        EchRepasLog(dossier, QStringLiteral("Effacement du fichier ReceptionRepas sur le scanner terminé"),
                    &reception.erreurs);
    }
    if (!repasPris)
        reception.erreurs << (poste == TPosteEchangeRepas::Borne
                                  ? QStringLiteral("Aucune nouvelle donnée à traitée")
                                  : QStringLiteral("Aucune validation de repas détecté"));
    if (poste == TPosteEchangeRepas::Fenetre) {
        bool achatsOk = false;
        // The returned value is not needed, as the absence of purchases gives no message.
        recoit(
            kEchangeListRepas, QStringLiteral("ListRepas"),
            [&](const QString &local) {
                return IntegreAchatsDirects(ecole, local, dossier, reception.achats, reception.erreurs,
                                            suivi);
            },
            achatsOk);
        reception.listRepas = achatsOk;
    }
    return reception;
}

bool EnvoiePhotosTelephone(TEcole *ecole, TTelephoneScanner &telephone, const QString &dossier,
                           const TSuiviScan &suivi)
{
    if (!telephone.Disponible() || !telephone.EstConnecte())
        return false;
    const QString photos = EchRepasChemin(dossier, kEchangePhotoEleve);
    QDir().mkpath(photos);
    QList<TEleve *> eleves;
    // Numbers start at 1 and the loop ends at the first one without a pupil. The list is built
    // beforehand so that the total is known for the progress.
    for (int n = 1; TEleve *e = ecole->GetEleveByNum(n); ++n)
        eleves << e;
    for (int i = 0; i < eleves.size(); ++i) {
        TEleve *e = eleves[i];
        EchRepasEtape(suivi, i, int(eleves.size()), QStringLiteral("Envois des photos des élèves"),
                      e->GetNomMajuscule() + QLatin1Char(' ') + e->PRENOM);
        const QString nom = e->GetMatricule() + QStringLiteral(".jpg");
        // Tested before the name is used on the phone or for the local file, because it comes from
        // the pupil's data.
        if (!NomDistantSur(nom))
            continue;
        // Done even if the pupil has no photo now, so that a withdrawn one also disappears from
        // the phone.
        telephone.Supprime(nom);
        const QString local = EchRepasChemin(photos, nom);
        QImage photo;
        // The local file is only a stage in the transfer and is removed as soon as the copy call
        // returns.
        if (e->GetPhoto(photo) && !photo.isNull() && photo.save(local, "JPG")) {
            telephone.CopieVersTelephone(local, QLatin1String(kDossierImagesTelephone));
            QFile::remove(local);
        }
    }
    EchRepasEtape(suivi, 100, 100, QStringLiteral("Envois des photos des élèves"));
    // Says that the pupils were gone through; those skipped or without a photo do not change it.
    return true;
}

// ---------------------------------------------------------------- FTP

bool UploadFileToFtp(const QString &dossierDistant, const QString &dossierLocal, const QString &nomFichier,
                     QString &erreur)
{
    // Settings are tested before any connection, and the first missing one gives the message.
    if (GlobalParams.SCAN_FTP_A.trimmed().isEmpty()) {
        erreur = QStringLiteral("Aucun serveur FTP n'est défini");
        return false;
    }
    if (GlobalParams.SCAN_FTP_U.trimmed().isEmpty()) {
        erreur = QStringLiteral("Aucun utilisateur FTP n'est défini");
        return false;
    }
    // Not trimmed, unlike the two others, since spaces can belong to a password.
    if (GlobalParams.SCAN_FTP_P.isEmpty()) {
        erreur = QStringLiteral("Aucun mot de passe FTP n'est défini");
        return false;
    }
    TClientFtpScans ftp(ConfigFtpScans());
    // Each step runs only if the one before succeeded: connect, enter the remote folder, or create
    // it and then enter it, and finally send. A missing folder is thus created by the first
    // upload.
    const bool envoye = ftp.Connecte() &&
                        (ftp.ChangeDossier(dossierDistant) ||
                         (ftp.CreeDossier(dossierDistant) && ftp.ChangeDossier(dossierDistant))) &&
                        ftp.Envoie(EchRepasChemin(dossierLocal, nomFichier), nomFichier);
    // The error text is read before Quitte, while it still concerns the step that failed.
    if (!envoye)
        erreur = QStringLiteral("Le fichier %1 n'a pas été envoyé sur le serveur FTP : %2")
                     .arg(nomFichier, ftp.DerniereErreur());
    ftp.Quitte();
    return envoye;
}

// Writes the three files, uploads them, then sends the photos changed since the last confirmed
// sending. A file that cannot be written stops everything before the first upload, so the server
// does not receive a partly renewed set.
QStringList EnvoieParFtp(TEcole *ecole, const QString &dossier, const TSuiviScan &suivi)
{
    QStringList erreurs = EcritFichiersEchangeRepas(ecole, TPosteEchangeRepas::Borne, dossier);
    if (!erreurs.isEmpty())
        return erreurs;
    for (const QString &nom : {kAppareilsTypeRepasTxt, kAppareilsElevesTxt, kEchangeReceptionRepas}) {
        EchRepasEtape(suivi, 0, 1, QStringLiteral("Envoi des fichiers sur le serveur"), nom);
        QString erreur;
        // Each call opens and closes its own connection; the photos further down share a single
        // one.
        if (!UploadFileToFtp(kAppareilsDossierUnique, dossier, nom, erreur)) {
            // The missing settings are said once, not for each file.
            erreurs << erreur;
            return erreurs;
        }
    }

    // Taken before the list of changed photos is read, and this is the date confirmed at the end.
    // A photo changed during the sending is therefore later than the mark.
    const TDateTime debut = DebutEnvoiPhotosAppareils();
    QList<TEleve *> modifies;
    ecole->GetElevesPhotoModifiee(modifies,
                                  DatePhotosAppareils(TFamilleAppareil::Telephone, kAppareilsDossierUnique));
    QList<TEleve *> eleves;
    // Pupils flagged FlgSortie are left out, and do not prevent the date from being confirmed.
    for (TEleve *e : std::as_const(modifies))
        if (!e->FlgSortie)
            eleves << e;
    // With nothing to send, the date still moves forward and no connection is opened.
    if (eleves.isEmpty()) {
        ConfirmeEnvoiPhotosAppareils(TFamilleAppareil::Telephone, kAppareilsDossierUnique, debut);
        return erreurs;
    }
    TClientFtpScans ftp(ConfigFtpScans());
    const QString images = kAppareilsDossierImages;
    // The image folder is entered from inside the main one, so the order of the two changes
    // matters. It is created if it cannot be entered.
    bool toutes = ftp.Connecte() && ftp.ChangeDossier(kAppareilsDossierUnique) &&
                  (ftp.ChangeDossier(images) || (ftp.CreeDossier(images) && ftp.ChangeDossier(images)));
    if (!toutes)
        erreurs << QStringLiteral("Les photos n'ont pas été envoyées : %1").arg(ftp.DerniereErreur());
    // Stops at the first failure. If the third of ten photos fails, two have gone, but the date is
    // not confirmed, so these two remain among the photos to send.
    for (int i = 0; toutes && i < eleves.size(); ++i) {
        TEleve *e = eleves[i];
        EchRepasEtape(suivi, i, int(eleves.size()), QStringLiteral("Envois des photos des élèves"),
                      e->GetNomPrenom());
        const QString nom = e->GetMatricule() + QStringLiteral(".jpg");
        const QString local = EchRepasChemin(dossier, nom);
        QImage photo;
        // The name is checked first, then the photo is read, saved and sent. A photo that cannot
        // be read or saved counts as a failure just like a refused transfer.
        if (!NomDistantSur(nom) || !e->GetPhoto(photo) || !photo.save(local, "JPG") ||
            !ftp.Envoie(local, nom)) {
            erreurs << QStringLiteral("La photo de %1 n'a pas été envoyée : %2")
                           .arg(e->GetNomPrenom(), ftp.DerniereErreur());
            toutes = false;
        }
        // Also runs after a failure, so that no pupil's photo stays in the exchange folder.
        QFile::remove(local);
    }
    ftp.Quitte();
    EchRepasEtape(suivi, 100, 100, QStringLiteral("Envois des photos des élèves"));
    // A photo that did not go is sent again next time.
    if (toutes)
        ConfirmeEnvoiPhotosAppareils(TFamilleAppareil::Telephone, kAppareilsDossierUnique, debut);
    return erreurs;
}

// Replaces the shared object as a whole, so a caller who wants to change one member must supply
// the others again.
void SetReceptionTablettesRepas(TReceptionTablettesRepas reception)
{
    EchRepasReceptionTablettes() = std::move(reception);
}

// Returns the shared object itself, not a copy: a later call to the setter changes what the
// reference shows.
const TReceptionTablettesRepas &ReceptionTablettesRepas()
{
    return EchRepasReceptionTablettes();
}

// Takes the busy flag for the lifetime of the object. If another instance already holds it,
// m_obtenu is not set here and the caller must not start an exchange.
TEchangeRepasEnCours::TEchangeRepasEnCours()
{
    if (!EchRepasEnCours())
        m_obtenu = EchRepasEnCours() = true;
}

// Only the instance that took the flag releases it. If A holds it and B is created and destroyed
// meanwhile, the flag stays set until A ends, including when A's scope is left by an early return.
TEchangeRepasEnCours::~TEchangeRepasEnCours()
{
    if (m_obtenu)
        EchRepasEnCours() = false;
}
