#pragma once

// The remote meal tablet's files and its light classes: the pupils of its
// site ("ElevesTablette.txt"), the two meal types it offers ("TypeRepas.txt",
// the older family's form: id;label) and the day's meal log
// ("RepasEleves.txt": pupil;yyyymmdd;type;restaurant). The tablet works
// without the database; the drop box carries the files both ways.

#include "absences/ClientFtpScans.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

inline const QString kDistanteElevesTxt = QStringLiteral("ElevesTablette.txt");
inline const QString kDistanteTypeRepasTxt = QStringLiteral("TypeRepas.txt");
inline const QString kDistanteJournal = QStringLiteral("RepasEleves.txt");
inline const QString kDistanteListePhotos = QStringLiteral("listephoto.quio");
// Logs sent, kept under their returned name once the server holds them.
inline const QString kDistanteEnvoyes = QStringLiteral("Envoyés");

// Workstation values of the tablet and of the drop box account, shared by the
// tablet and the administration side's first window.
inline const QString kRegTabletteImplantation = QStringLiteral("Tablette_Implantation");
inline const QString kRegTabletteRestaurant = QStringLiteral("Tablette_RetaurantID");
inline const QString kRegDepotServeur = QStringLiteral("Tablette_FTP_Serveur");
inline const QString kRegDepotUtilisateur = QStringLiteral("Tablette_FTP_Utilisateur");
inline const QString kRegDepotMotDePasse = QStringLiteral("Tablette_FTP_MotDePasse"); // enciphered

// The tablet's own folder: GetTabletsFolder() + "/Distante", owner-only, so
// that its files never meet the other tablets' of the same workstation.
QString DossierTabletteDistante();

// Windows-1252 with CR LF, one record a line, written whole (QSaveFile).
QByteArray OctetsTabletteDistante(const QStringList &lignes);
// The lines of such a file; a last line without its end counts. CR LF, LF
// and a lone CR each end a line; behind a UTF-8 byte-order mark the file is
// read as UTF-8.
QStringList LignesTabletteDistante(const QByteArray &octets);
// False with the French reason when the file cannot be written.
bool EcritFichierTabletteDistante(const QString &chemin, const QStringList &lignes, QString &erreur);

// One reading fault: "Fichier « ElevesTablette.txt », ligne 3 : …".
QString ErreurLigneDistante(const QString &fichier, int ligne, const QString &texte);

namespace MiniEcole {
// The tablet's own pupil, apart from the student model's.
struct TEleve
{
    int ELEVE_ID = 0;
    QString NOM;
    QString PRENOM;
    QString Classe;
};
} // namespace MiniEcole

// The pupils of the tablet's site, in the file's order.
class TMiniEcole
{
public:
    TMiniEcole() = default;
    // A missing file gives no pupil; a line that cannot be read is left out
    // and named in Erreurs(), the others are kept.
    static TMiniEcole LoadFromFile(const QString &chemin);

    int Count() const { return int(m_eleves.size()); }
    const MiniEcole::TEleve &GetEleve(int index) const { return m_eleves.at(std::size_t(index)); }
    // Each class label once, in the order of first appearance.
    int GetClasses(QStringList &classes) const;
    // The pupils whose label is exactly `classe`, in file order.
    int GetElevesClasse(const QString &classe, QList<const MiniEcole::TEleve *> &eleves) const;
    const QStringList &Erreurs() const { return m_erreurs; }

private:
    std::vector<MiniEcole::TEleve> m_eleves;
    QStringList m_erreurs;
};

// Green at even positions of "TypeRepas.txt", blue at odd ones.
struct TTypeRepasTablette
{
    int REPAS_TYPE_ID = 0;
    QString LIBELLE;
    QColor Couleur;
};

// The meal log of one tablet: at most one line per pupil and day, the whole
// log rewritten (QSaveFile) at each change.
class TRepasTablette
{
public:
    // Loads the log when it exists and the meal types of `typeRepasTxt` when
    // that exists (empty: none). A type line that cannot be read is left out
    // and named in Erreurs().
    TRepasTablette(const QString &journal, int restaurantId, const QString &typeRepasTxt);

    QString Journal() const { return m_journal; }
    int RestaurantId() const { return m_restaurantId; }
    const QStringList &Lignes() const { return m_lignes; }
    const QStringList &Erreurs() const { return m_erreurs; }

    // The pupil's line of that day replaced, or added; false with the reason
    // in Erreurs() when the log cannot be written (the log in memory is then
    // as it was).
    bool RecordMeal(int eleveId, int repasTypeId, QDate jour);
    bool RemoveMeal(int eleveId, QDate jour);
    int FindLine(int eleveId, QDate jour) const;
    // The type of the pupil's line of that day; -1 without one.
    int GetMealType(int eleveId, QDate jour) const;
    // -1: the first type; a listed id: the next one; nullptr after the last
    // or for an id not listed.
    const TTypeRepasTablette *NextTypeRepas(int repasTypeId) const;
    const TTypeRepasTablette *FindTypeRepas(int repasTypeId) const;
    const TTypeRepasTablette &GetTypeRepas(int index) const { return m_types.at(std::size_t(index)); }
    int TypeCount() const { return int(m_types.size()); }

    // A press on a pupil: the next type recorded, or the day's line removed
    // after the last one. The type now shown, -1 for none.
    int Cycle(int eleveId, QDate jour);

    // The log's lines of days before `jour` (lines that cannot be read are
    // kept with them, so that nothing is lost); and the log without them.
    QStringList LignesAvant(QDate jour) const;
    bool RetireLignes(const QStringList &lignes);
    // Reads the log again from its file.
    void Recharge();

private:
    bool Sauve(const QStringList &lignes);
    QString m_journal;
    int m_restaurantId = 0;
    std::vector<TTypeRepasTablette> m_types;
    QStringList m_lignes;
    QStringList m_erreurs;
};

// "yyyymmdd" of a log line.
QString DateJournalDistant(QDate jour);

// "RepasEleves.txt-S-5.3.2024-9h7m5s.txt": no leading zeros.
QString NomFichierRetour(const QString &journal, const QString &site, const QDateTime &quand);

// Colour of the class panel at `position` (0 the first); past the table's
// nine colours, they come round again.
QColor CouleurClasseDistante(int position);

// The tablet's settings, read at each start. A restaurant value that is not a
// whole number of 0 or more gives 0 and its French warning.
struct TReglagesTabletteDistante
{
    QString site;
    int restaurantId = 0;
    QString avertissement;
};
TReglagesTabletteDistante LitReglagesTabletteDistante();

// The drop box account from the workstation values (password deciphered with
// the school key). TLS always: the tablet knows no school setting allowing
// plain FTP. Raises Secrets::ESecretError when the password cannot be read.
TConfigFtpScans ConfigDepotTablettes();
// Writes the account, password enciphered; false when the key cannot be
// written.
bool EcritDepotTablettes(const TConfigFtpScans &config);
// The first missing value's warning, empty when complete.
QString ReglageDepotManquant(const TConfigFtpScans &config);

// What a tablet start takes from its site folder.
struct TBilanChargementDistant
{
    bool connecte = false;
    int recus = 0;
    QStringList erreurs; // French
};
// Every file of the site folder downloaded into `dossier` (names that are
// not a plain file name refused) and deleted on the server only once the
// copy is complete; a file kept on the server comes back next time.
TBilanChargementDistant TelechargeSiteDistant(const TConfigFtpScans &config, const QString &site,
                                              const QString &dossier);

struct TBilanEnvoiJournal
{
    bool envoye = false; // nothing to send counts as sent
    QString nom;         // the returned name, when sent
    QString erreur;      // French, when not sent
};
// Sends `lignes` into the account's root folder under NomFichierRetour; the
// upload is checked by listing the root folder. Sent: the file is kept under
// that name in `dossier`/Envoyés.
TBilanEnvoiJournal EnvoieLignesJournal(const TConfigFtpScans &config, const QString &site,
                                       const QStringList &lignes, const QString &dossier,
                                       const QDateTime &quand);
// The log's lines of earlier days, left by a send that did not go: sent
// first, then removed from the log.
TBilanEnvoiJournal EnvoieJournalEnAttente(const TConfigFtpScans &config, const QString &site,
                                          TRepasTablette &journal, QDate aujourdhui, const QDateTime &quand);
// The whole log: once the server holds it, the log file is renamed into
// Envoyés under its returned name and the next start begins an empty log.
TBilanEnvoiJournal EnvoieJournal(const TConfigFtpScans &config, const QString &site, TRepasTablette &journal,
                                 const QDateTime &quand);
