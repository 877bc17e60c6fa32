/*
 * Keeps a remote tablet's files on disk and exchanges them with an FTP drop box. Pupils and meal
 * types are read from semicolon-separated text files into memory, and refused lines are gathered
 * as French messages instead of stopping the load. The meal log is held in memory as raw lines; a
 * change is written to disk first and adopted in memory once that write succeeds. Downloads go
 * through a partial file before the server copy is deleted. Log lines leave the tablet's log after
 * a send whose file name was seen in the server's listing, and the sent file is kept locally in a
 * separate folder.
 */
#include "kiosks/tablets/TabletteDistante.h"

#include "core/Secrets.h"
#include "core/WorkstationSettings.h"
#include "core/base/Folders.h"
#include "core/base/TextRoutines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <array>

namespace {

// Creates the folder with its missing parents, then limits the last one to its owner. The rights
// are set again on each call, so a folder that already existed is covered too.
void DistantePrive(const QString &dossier)
{
    QDir().mkpath(dossier);
    QFile::setPermissions(dossier, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A field that must be a whole number: digits only, an optional minus sign,
// nothing around; "12 " or "1e3" are not identifiers.
bool DistanteEntier(const QString &texte, int &valeur)
{
    // toInt ignores surrounding spaces by itself, so they have to be refused before it is called.
    if (texte.isEmpty() || texte.trimmed() != texte)
        return false;
    bool ok = false;
    // A number too large for an int also fails here, so the result must be tested before valeur is
    // used.
    valeur = texte.toInt(&ok);
    return ok;
}

// Gives an invalid date for anything but eight digits forming a real day: "20240305" is 5 March
// 2024, while "20240230" passes the digit test and is refused by fromString.
QDate DistanteDate(const QString &texte)
{
    if (texte.size() != 8)
        return {};
    for (QChar c : texte)
        if (!c.isDigit())
            return {};
    return QDate::fromString(texte, QStringLiteral("yyyyMMdd"));
}

// The file's bytes, or the French reason it was not read. What is no plain
// file is not opened: a named pipe would wait for a writer for ever.
QByteArray DistanteLit(const QString &chemin, QString &erreur)
{
    // An empty file also returns no bytes, so callers tell a failure by erreur being filled, not
    // by the result being empty.
    const QFileInfo info(chemin);
    if (!info.isFile()) {
        erreur = QStringLiteral("Le fichier « %1 » n'est pas un fichier ordinaire : il n'a pas été lu.")
                     .arg(info.fileName());
        return QByteArray();
    }
    QFile f(chemin);
    if (!f.open(QIODevice::ReadOnly)) {
        erreur = QStringLiteral("Le fichier « %1 » ne peut pas être lu.").arg(info.fileName());
        return QByteArray();
    }
    return f.readAll();
}

// A name the server may give and that stays inside our folder.
bool DistanteNomLocal(const QString &nom)
{
    // The leading dot is kept for our own working files (".name.part" and the log being sent), so
    // a name from the server cannot collide with them.
    return NomDistantSur(nom) && !nom.startsWith(QLatin1Char('.'));
}

const std::array<QColor, 9> kDistanteCouleursClasses{
    QColor(136, 180, 227), QColor(140, 219, 212), QColor(0, 169, 176),
    QColor(176, 255, 105), QColor(78, 222, 105),  QColor(140, 188, 129),
    QColor(241, 165, 186), QColor(212, 141, 212), QColor(244, 143, 255)};

} // namespace

// The folder is created on each call if needed, so the caller can write into the returned path at
// once.
QString DossierTabletteDistante()
{
    const QString dossier = QDir(GetTabletsFolder()).filePath(QStringLiteral("Distante"));
    DistantePrive(dossier);
    return dossier;
}

// Encodes one byte per character in Windows-1252, with a CRLF after each line, the last included.
// A character that has no code there becomes "?", so it does not survive a write followed by a
// read.
QByteArray OctetsTabletteDistante(const QStringList &lignes)
{
    QByteArray octets;
    for (const QString &ligne : lignes) {
        for (QChar c : ligne) {
            const int code = Cp1252Code(c);
            octets.append(code < 0 ? '?' : char(code));
        }
        octets.append("\r\n");
    }
    return octets;
}

// Empty lines are kept in the result, because callers number their error messages from the
// position in this list. Text after the last line end counts as a line; a final line end adds
// none.
QStringList LignesTabletteDistante(const QByteArray &octets)
{
    // A file saved again by an editor comes in UTF-8 behind its mark.
    QString texte;
    if (octets.startsWith("\xEF\xBB\xBF")) {
        texte = QString::fromUtf8(octets.mid(3));
    } else {
        texte.reserve(octets.size());
        for (char c : octets)
            texte.append(Cp1252Char(uchar(c)));
    }
    // A lone CR ends a line too: split on LF only, an old Mac file would be
    // one line and its pupils after the first lost.
    QStringList lignes;
    qsizetype debut = 0;
    for (qsizetype i = 0; i < texte.size(); ++i) {
        const QChar c = texte.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lignes << texte.mid(debut, i - debut);
        // CRLF is one line end. In "a\r\nb" the CR at 1 closes "a", the LF at 2 is skipped and the
        // next line starts at 3; without the skip an empty line would appear and shift the numbers
        // that follow.
        if (c == QLatin1Char('\r') && i + 1 < texte.size() && texte.at(i + 1) == QLatin1Char('\n'))
            ++i;
        debut = i + 1;
    }
    if (debut < texte.size())
        lignes << texte.mid(debut);
    return lignes;
}

// QSaveFile writes beside the target and replaces it at commit, so a failed write leaves the
// former file as it was. The log depends on this, being rewritten whole at each change.
bool EcritFichierTabletteDistante(const QString &chemin, const QStringList &lignes, QString &erreur)
{
    QSaveFile f(chemin);
    if (!f.open(QIODevice::WriteOnly) || f.write(OctetsTabletteDistante(lignes)) < 0 || !f.commit()) {
        erreur = QStringLiteral("Le fichier « %1 » n'a pas pu être écrit : %2")
                     .arg(QFileInfo(chemin).fileName(), f.errorString());
        return false;
    }
    QFile::setPermissions(chemin, QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

QString ErreurLigneDistante(const QString &fichier, int ligne, const QString &texte)
{
    return QStringLiteral("Fichier « %1 », ligne %2 : %3").arg(fichier).arg(ligne).arg(texte);
}

// ---- pupils

TMiniEcole TMiniEcole::LoadFromFile(const QString &chemin)
{
    TMiniEcole ecole;
    // A missing file gives an empty school without an error, unlike one that exists and cannot be
    // read.
    if (!QFileInfo::exists(chemin))
        return ecole;
    const QString nom = QFileInfo(chemin).fileName();
    QString erreur;
    const QByteArray octets = DistanteLit(chemin, erreur);
    if (!erreur.isEmpty()) {
        ecole.m_erreurs << erreur;
        return ecole;
    }
    const QStringList lignes = LignesTabletteDistante(octets);
    for (int i = 0; i < lignes.size(); ++i) {
        if (lignes[i].trimmed().isEmpty())
            continue;
        const QStringList champs = lignes[i].split(QLatin1Char(';'));
        // Fields past the fourth are ignored, so a longer line is still accepted.
        if (champs.size() < 4) {
            ecole.m_erreurs << ErreurLigneDistante(
                nom, i + 1, QStringLiteral("%1 champ(s) au lieu de 4").arg(champs.size()));
            continue;
        }
        MiniEcole::TEleve e;
        if (!DistanteEntier(champs[0], e.ELEVE_ID) || e.ELEVE_ID <= 0) {
            ecole.m_erreurs << ErreurLigneDistante(
                nom, i + 1, QStringLiteral("« %1 » n'est pas un identifiant d'élève").arg(champs[0]));
            continue;
        }
        e.NOM = champs[1];
        e.PRENOM = champs[2];
        e.Classe = champs[3];
        ecole.m_eleves.push_back(std::move(e));
    }
    return ecole;
}

// Lists the classes in the order they first appear among the pupils, each once, and returns their
// number. What the list held before is dropped.
int TMiniEcole::GetClasses(QStringList &classes) const
{
    classes.clear();
    for (const MiniEcole::TEleve &e : m_eleves)
        if (!classes.contains(e.Classe))
            classes << e.Classe;
    return int(classes.size());
}

// The pointers lead into m_eleves: they hold as long as this object lives and its pupils are not
// changed. The match on the class name is exact, as in GetClasses.
int TMiniEcole::GetElevesClasse(const QString &classe, QList<const MiniEcole::TEleve *> &eleves) const
{
    eleves.clear();
    for (const MiniEcole::TEleve &e : m_eleves)
        if (e.Classe == classe)
            eleves << &e;
    return int(eleves.size());
}

// ---- meal log

QString DateJournalDistant(QDate jour)
{
    return jour.toString(QStringLiteral("yyyyMMdd"));
}

// Loads the log, then the meal types if a file is given. The order of that file matters: it is the
// order in which Cycle offers the types. A bad line is reported in m_erreurs and the others are
// kept.
TRepasTablette::TRepasTablette(const QString &journal, int restaurantId, const QString &typeRepasTxt)
    : m_journal(journal), m_restaurantId(restaurantId)
{
    Recharge();
    if (typeRepasTxt.isEmpty() || !QFileInfo::exists(typeRepasTxt))
        return;
    const QString nom = QFileInfo(typeRepasTxt).fileName();
    QString erreur;
    const QByteArray octets = DistanteLit(typeRepasTxt, erreur);
    if (!erreur.isEmpty()) {
        m_erreurs << erreur;
        return;
    }
    const QStringList lignes = LignesTabletteDistante(octets);
    for (int i = 0; i < lignes.size(); ++i) {
        if (lignes[i].trimmed().isEmpty())
            continue;
        const QStringList champs = lignes[i].split(QLatin1Char(';'));
        TTypeRepasTablette t;
        if (champs.size() < 2) {
            m_erreurs << ErreurLigneDistante(nom, i + 1,
                                             QStringLiteral("%1 champ(s) au lieu de 2").arg(champs.size()));
            continue;
        }
        // No school type is below 1 (-1 even reads back as no meal), and a
        // type listed twice sends a pupil's presses round without an end.
        if (!DistanteEntier(champs[0], t.REPAS_TYPE_ID) || t.REPAS_TYPE_ID <= 0) {
            m_erreurs << ErreurLigneDistante(
                nom, i + 1, QStringLiteral("« %1 » n'est pas un type de repas").arg(champs[0]));
            continue;
        }
        if (FindTypeRepas(t.REPAS_TYPE_ID)) {
            m_erreurs << ErreurLigneDistante(
                nom, i + 1,
                QStringLiteral("le type de repas %1 est déjà plus haut dans le fichier").arg(t.REPAS_TYPE_ID));
            continue;
        }
        t.LIBELLE = champs[1];
        // The colour follows the number of types accepted so far, not the line number, so a
        // refused line does not put two types of the same colour side by side.
        t.Couleur = m_types.size() % 2 == 0 ? QColor(0, 185, 0) : QColor(0, 128, 255);
        m_types.push_back(std::move(t));
    }
}

// Replaces the lines in memory with those on disk, blank ones dropped. Lines are kept as raw text
// without checking, so one that cannot be understood survives later saves. A missing log is simply
// an empty one.
void TRepasTablette::Recharge()
{
    m_lignes.clear();
    if (!QFileInfo::exists(m_journal))
        return;
    QString erreur;
    const QByteArray octets = DistanteLit(m_journal, erreur);
    if (!erreur.isEmpty()) {
        m_erreurs << erreur;
        return;
    }
    for (const QString &l : LignesTabletteDistante(octets))
        if (!l.trimmed().isEmpty())
            m_lignes << l;
}

// m_lignes changes once the file is written, so after a failure memory still matches the log on
// disk and the caller can report the former state.
bool TRepasTablette::Sauve(const QStringList &lignes)
{
    QString erreur;
    if (!EcritFichierTabletteDistante(m_journal, lignes, erreur)) {
        m_erreurs << erreur;
        return false;
    }
    m_lignes = lignes;
    return true;
}

// Returns the index of the first line for that pupil and day, or -1. Dates are compared as text,
// so they must be in the form DateJournalDistant writes; short lines and unreadable identifiers
// are passed over.
int TRepasTablette::FindLine(int eleveId, QDate jour) const
{
    const QString date = DateJournalDistant(jour);
    for (int i = 0; i < m_lignes.size(); ++i) {
        const QStringList champs = m_lignes[i].split(QLatin1Char(';'));
        int id = 0;
        if (champs.size() >= 2 && DistanteEntier(champs[0], id) && id == eleveId && champs[1] == date)
            return i;
    }
    return -1;
}

// -1 stands both for no line and for a line whose type is missing or unreadable. Cycle therefore
// has to call FindLine to tell the two apart.
int TRepasTablette::GetMealType(int eleveId, QDate jour) const
{
    const int i = FindLine(eleveId, jour);
    if (i < 0)
        return -1;
    const QStringList champs = m_lignes[i].split(QLatin1Char(';'));
    int type = -1;
    return champs.size() >= 3 && DistanteEntier(champs[2], type) ? type : -1;
}

// Replaces the pupil's line for that day if there is one, else adds one at the end. Pupil 12, type
// 2, restaurant 3 on 5 March 2024 gives "12;20240305;2;3". The change is made on a copy that Sauve
// adopts once written.
bool TRepasTablette::RecordMeal(int eleveId, int repasTypeId, QDate jour)
{
    const QString ligne = QStringList{QString::number(eleveId), DateJournalDistant(jour),
                                      QString::number(repasTypeId), QString::number(m_restaurantId)}
                              .join(QLatin1Char(';'));
    QStringList lignes = m_lignes;
    const int i = FindLine(eleveId, jour);
    if (i >= 0)
        lignes[i] = ligne;
    else
        lignes << ligne;
    return Sauve(lignes);
}

bool TRepasTablette::RemoveMeal(int eleveId, QDate jour)
{
    QStringList lignes = m_lignes;
    const int i = FindLine(eleveId, jour);
    if (i >= 0)
        lignes.removeAt(i);
    return Sauve(lignes);
}

// The pointer leads into m_types and must not outlive this object.
const TTypeRepasTablette *TRepasTablette::FindTypeRepas(int repasTypeId) const
{
    for (const TTypeRepasTablette &t : m_types)
        if (t.REPAS_TYPE_ID == repasTypeId)
            return &t;
    return nullptr;
}

// From -1 (no meal) the next type is the first; after the last type, or for a type the list does
// not hold, there is none, which Cycle takes as a return to no meal.
const TTypeRepasTablette *TRepasTablette::NextTypeRepas(int repasTypeId) const
{
    if (repasTypeId == -1)
        return m_types.empty() ? nullptr : &m_types.front();
    for (std::size_t i = 0; i < m_types.size(); ++i)
        if (m_types[i].REPAS_TYPE_ID == repasTypeId)
            return i + 1 < m_types.size() ? &m_types[i + 1] : nullptr;
    return nullptr;
}

// Moves the pupil one step on and returns the type now recorded, -1 for none. With types 1 and 2,
// successive presses give 1, 2, -1, then 1 again. If the log cannot be written, the type from
// before the press is returned, so what is shown stays true to the file.
int TRepasTablette::Cycle(int eleveId, QDate jour)
{
    const int actuel = GetMealType(eleveId, jour);
    if (const TTypeRepasTablette *suivant = NextTypeRepas(actuel))
        return RecordMeal(eleveId, suivant->REPAS_TYPE_ID, jour) ? suivant->REPAS_TYPE_ID : actuel;
    // The line goes also when the log was never written: nothing to remove
    // then, and the file stays as it was.
    if (FindLine(eleveId, jour) < 0)
        return -1;
    return RemoveMeal(eleveId, jour) ? -1 : actuel;
}

// Picks the lines dated before jour. A line without a readable date is included: no day would ever
// make it older, and it would otherwise stay in the log through each such send.
QStringList TRepasTablette::LignesAvant(QDate jour) const
{
    QStringList avant;
    for (const QString &l : m_lignes) {
        const QStringList champs = l.split(QLatin1Char(';'));
        const QDate date = champs.size() >= 2 ? DistanteDate(champs[1]) : QDate();
        if (!date.isValid() || date < jour)
            avant << l;
    }
    return avant;
}

bool TRepasTablette::RetireLignes(const QStringList &lignes)
{
    QStringList reste = m_lignes;
    // Lines are matched by their text, not their index, and one copy goes for each one listed.
    // Lines that are not in the list stay in the log.
    for (const QString &l : lignes)
        reste.removeOne(l);
    return Sauve(reste);
}

// Builds the name from the log's file name, the site and the time, without leading zeros: log "J",
// site "3", 5 March 2024 at 08:07:09 gives "J-3-5.3.2024-8h7m9s.txt". Two calls within the same
// second give the same name.
QString NomFichierRetour(const QString &journal, const QString &site, const QDateTime &quand)
{
    const QDate d = quand.date();
    const QTime t = quand.time();
    return QStringLiteral("%1-%2-%3.%4.%5-%6h%7m%8s.txt")
        .arg(QFileInfo(journal).fileName(), site)
        .arg(d.day())
        .arg(d.month())
        .arg(d.year())
        .arg(t.hour())
        .arg(t.minute())
        .arg(t.second());
}

QColor CouleurClasseDistante(int position)
{
    const int n = int(kDistanteCouleursClasses.size());
    // In C++ the remainder of a negative number is negative, hence the second step: with nine
    // colours, -1 gives (-1 + 9) % 9 = 8, and 9 comes back to 0.
    return kDistanteCouleursClasses[std::size_t(((position % n) + n) % n)];
}

// ---- settings

TReglagesTabletteDistante LitReglagesTabletteDistante()
{
    TReglagesTabletteDistante r;
    r.site = ReadRegistryString(kRegTabletteImplantation).trimmed();
    // The site serves as a folder name on the server and as part of the sent file's name. One that
    // does not suit is emptied, with a warning, rather than used.
    if (!r.site.isEmpty() && !DistanteNomLocal(r.site)) {
        r.avertissement = QStringLiteral("Le numéro d'implantation « %1 » (%2) ne peut pas servir de nom de "
                                         "dossier : corrigez-le dans les paramètres.")
                              .arg(r.site, kRegTabletteImplantation);
        r.site.clear();
    }
    const QString restaurant = ReadRegistryString(kRegTabletteRestaurant).trimmed();
    int id = 0;
    // An absent value gives restaurant 0 without a warning. Text that is no number and a negative
    // number both give 0 with one, added below the site's warning if there is one.
    if (!restaurant.isEmpty() && (!DistanteEntier(restaurant, id) || id < 0)) {
        const QString texte =
            QStringLiteral("La valeur « %1 » de %2 n'est pas un numéro de restaurant : les repas sont notés "
                           "sans restaurant (0).")
                .arg(restaurant, kRegTabletteRestaurant);
        r.avertissement = r.avertissement.isEmpty() ? texte : r.avertissement + CRLF + texte;
        id = 0;
    }
    r.restaurantId = id;
    return r;
}

// Reads the account from the workstation's settings. The password is stored encrypted and comes
// back in clear in the result; an empty value is not passed to Decrypt.
TConfigFtpScans ConfigDepotTablettes()
{
    TConfigFtpScans c;
    c.hote = ReadRegistryString(kRegDepotServeur).trimmed();
    c.utilisateur = ReadRegistryString(kRegDepotUtilisateur).trimmed();
    const QString stocke = ReadRegistryString(kRegDepotMotDePasse);
    c.motDePasse = stocke.isEmpty() ? QString() : Secrets::Decrypt(stocke);
    c.plainAutorise = false;
    return c;
}

// Counterpart of ConfigDepotTablettes: the password is encrypted before it is stored. Writing
// stops at the first value that fails, and the values before it remain changed.
bool EcritDepotTablettes(const TConfigFtpScans &config)
{
    const QString chiffre = config.motDePasse.isEmpty() ? QString() : Secrets::Encrypt(config.motDePasse);
    return WriteRegistryString(kRegDepotServeur, config.hote.trimmed()) &&
           WriteRegistryString(kRegDepotUtilisateur, config.utilisateur.trimmed()) &&
           WriteRegistryString(kRegDepotMotDePasse, chiffre);
}

// Returns the first missing setting as a French message, empty when all three are there. Both
// transfers call it before they try to connect.
QString ReglageDepotManquant(const TConfigFtpScans &config)
{
    if (config.hote.trimmed().isEmpty())
        return QStringLiteral("Aucun serveur FTP n'est défini");
    if (config.utilisateur.isEmpty())
        return QStringLiteral("Aucun utilisateur FTP n'est défini");
    if (config.motDePasse.isEmpty())
        return QStringLiteral("Aucun mot de passe FTP n'est défini");
    return {};
}

// ---- drop box

TBilanChargementDistant TelechargeSiteDistant(const TConfigFtpScans &config, const QString &site,
                                              const QString &dossier)
{
    TBilanChargementDistant bilan;
    const QString manque = ReglageDepotManquant(config);
    if (!manque.isEmpty()) {
        bilan.erreurs << manque;
        return bilan;
    }
    DistantePrive(dossier);
    TClientFtpScans ftp(config);
    if (!ftp.Connecte()) {
        bilan.erreurs << QStringLiteral("Connexion au serveur FTP impossible : ") + ftp.DerniereErreur();
        return bilan;
    }
    // Set before the folder is opened: a site without a folder on the server returns as connected,
    // with nothing received and no error.
    bilan.connecte = true;
    QStringList noms;
    if (!ftp.ChangeDossier(site)) {
        // Nothing was ever sent to this site.
        ftp.Quitte();
        return bilan;
    }
    if (!ftp.Liste(noms)) {
        bilan.erreurs
            << QStringLiteral("Le dossier %1 n'a pas pu être listé : %2").arg(site, ftp.DerniereErreur());
        ftp.Quitte();
        return bilan;
    }
    // The listing is saved as the server gave it, before any name is refused or any download
    // tried, so it may name files that did not arrive.
    QSaveFile liste(QDir(dossier).filePath(kDistanteListePhotos));
    if (liste.open(QIODevice::WriteOnly)) {
        liste.write(noms.join(QLatin1Char('\n')).toUtf8());
        liste.commit();
    }
    for (const QString &nom : noms) {
        if (nom.isEmpty())
            continue;
        // The log and the listing are the tablet's own: a file of that name
        // on the server never replaces them.
        if (!DistanteNomLocal(nom) || nom == kDistanteJournal || nom == kDistanteListePhotos) {
            bilan.erreurs << QStringLiteral(
                                 "Le fichier « %1 » du serveur a été laissé : son nom ne convient pas.")
                                 .arg(nom);
            continue;
        }
        const QString cible = QDir(dossier).filePath(nom);
        const QString partiel = QDir(dossier).filePath(QStringLiteral(".") + nom + QStringLiteral(".part"));
        // Clears what an interrupted run may have left, so that the existence test after the
        // download cannot be met by an old partial file.
        QFile::remove(partiel);
        // A download cut short never replaces the copy an earlier start left.
        if (!ftp.Telecharge(nom, partiel) || !QFileInfo::exists(partiel)) {
            QFile::remove(partiel);
            bilan.erreurs << QStringLiteral("Le fichier « %1 » n'a pas pu être téléchargé : %2")
                                 .arg(nom, ftp.DerniereErreur());
            continue;
        }
        // QFile::rename does not overwrite an existing file, so the old copy has to go first.
        QFile::remove(cible);
        if (!QFile::rename(partiel, cible)) {
            QFile::remove(partiel);
            bilan.erreurs << QStringLiteral("Le fichier « %1 » n'a pas pu être écrit.").arg(nom);
            continue;
        }
        QFile::setPermissions(cible, QFile::ReadOwner | QFile::WriteOwner);
        ++bilan.recus;
        // Comes last, once the file is in place under its final name; each earlier failure skips
        // it and leaves the server's copy for another run. If the deletion itself fails, the file
        // still counts as received.
        if (!ftp.Supprime(nom))
            bilan.erreurs << QStringLiteral("Le fichier « %1 » n'a pas pu être supprimé du serveur : %2")
                                 .arg(nom, ftp.DerniereErreur());
    }
    ftp.Quitte();
    return bilan;
}

// Sends the given lines as one new file and keeps a copy of it. It does not touch the log itself:
// the callers take the lines out when envoye is true. With no lines it succeeds without contacting
// the server, and nom stays empty.
TBilanEnvoiJournal EnvoieLignesJournal(const TConfigFtpScans &config, const QString &site,
                                       const QStringList &lignes, const QString &dossier,
                                       const QDateTime &quand)
{
    TBilanEnvoiJournal bilan;
    if (lignes.isEmpty()) {
        bilan.envoye = true;
        return bilan;
    }
    const QString manque = ReglageDepotManquant(config);
    if (!manque.isEmpty()) {
        bilan.erreur = manque;
        return bilan;
    }
    const QString nom = NomFichierRetour(kDistanteJournal, site, quand);
    if (!DistanteNomLocal(nom)) {
        bilan.erreur =
            QStringLiteral("Le numéro d'implantation « %1 » ne peut pas servir de nom de fichier.").arg(site);
        return bilan;
    }
    const QString envoyes = QDir(dossier).filePath(kDistanteEnvoyes);
    DistantePrive(envoyes);
    // The file is prepared under a dotted name beside the log and moves among the sent ones after
    // success, so that folder does not receive a log whose send failed.
    const QString prepare = QDir(dossier).filePath(QStringLiteral(".") + nom);
    if (!EcritFichierTabletteDistante(prepare, lignes, bilan.erreur))
        return bilan;
    TClientFtpScans ftp(config);
    QStringList noms;
    // Each step runs if the one before it succeeded. The file goes where the connection opens, as
    // no site folder is entered here, and the listing must show its name before the send counts as
    // done.
    if (!ftp.Connecte())
        bilan.erreur = QStringLiteral("Connexion au serveur FTP impossible : ") + ftp.DerniereErreur();
    else if (!ftp.Envoie(prepare, nom))
        bilan.erreur = QStringLiteral("Le journal des repas n'a pas été envoyé : ") + ftp.DerniereErreur();
    else if (!ftp.Liste(noms) || !noms.contains(nom))
        bilan.erreur = QStringLiteral("Le serveur ne montre pas le journal envoyé « %1 »").arg(nom);
    ftp.Quitte();
    if (!bilan.erreur.isEmpty()) {
        QFile::remove(prepare);
        return bilan;
    }
    QString cible = QDir(envoyes).filePath(nom);
    // An existing copy is kept and the new one numbered from 2: "J", then "J (2)", then "J (3)".
    for (int n = 2; QFileInfo::exists(cible); ++n)
        cible = QDir(envoyes).filePath(QStringLiteral("%1 (%2)").arg(nom).arg(n));
    QFile::rename(prepare, cible);
    bilan.envoye = true;
    bilan.nom = nom;
    return bilan;
}

// Sends the lines of past days and leaves those of aujourdhui in the log, where they can still be
// changed. The list is taken once, so exactly the lines sent are the ones removed.
TBilanEnvoiJournal EnvoieJournalEnAttente(const TConfigFtpScans &config, const QString &site,
                                          TRepasTablette &journal, QDate aujourdhui, const QDateTime &quand)
{
    const QStringList avant = journal.LignesAvant(aujourdhui);
    TBilanEnvoiJournal bilan =
        EnvoieLignesJournal(config, site, avant, QFileInfo(journal.Journal()).absolutePath(), quand);
    // envoye stays true beside a filled erreur here: the send worked, but the log could not be
    // rewritten. The message is the last one in the journal's errors, the one Sauve has just
    // added.
    if (bilan.envoye && !avant.isEmpty() && !journal.RetireLignes(avant))
        // They went: sent again next time, the day's meal is recorded once.
        bilan.erreur = journal.Erreurs().value(journal.Erreurs().size() - 1);
    return bilan;
}

// Sends the whole log, the current day included, then deletes its file. Recharge brings memory
// back in line with the disk: empty once the file is gone, or the same lines again if it could not
// be deleted.
TBilanEnvoiJournal EnvoieJournal(const TConfigFtpScans &config, const QString &site, TRepasTablette &journal,
                                 const QDateTime &quand)
{
    TBilanEnvoiJournal bilan = EnvoieLignesJournal(config, site, journal.Lignes(),
                                                   QFileInfo(journal.Journal()).absolutePath(), quand);
    if (bilan.envoye && !journal.Lignes().isEmpty()) {
        QFile::remove(journal.Journal());
        journal.Recharge();
    }
    return bilan;
}
