#pragma once

// The school file of the offline tablets ("horsligne.qio"): one row per
// pupil with class and photo, written while the database answers and read
// without it. The meal tablet keeps its copy in the tablets folder, the
// presence tablet in the temporary folder; both share the workstation
// values "QUIO_LAST_UPDATE" and "QUIO_ANNEE".

#include "core/base/Exception.h"
#include "core/base/TDateTime.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TEcole;
class TFileTable;

inline const QString kHorsLigneFichier = QStringLiteral("horsligne.qio");
inline const QString kHorsLigneLastUpdate = QStringLiteral("QUIO_LAST_UPDATE");
inline const QString kHorsLigneAnnee = QStringLiteral("QUIO_ANNEE");
// The quality the photos are kept at: small enough for a tablet, still sharp
// on a 114 x 152 frame.
inline constexpr int kHorsLigneQualitePhoto = 80;

// The file cannot be read: the message names it and says why, in French.
class EOffLineFichier : public Exception
{
public:
    using Exception::Exception;
};

// The eight fields in their order (ID, NOM, PRENOM, CLASSEID, CLASSELIB,
// ANNEE, RADIE, PIX); both writers and both readers go through it.
void AjouteChampsHorsLigne(TFileTable &table);

class TOffLineEleve
{
public:
    TOffLineEleve(int id, bool radie, const QString &prenom, const QString &nom);

    int ID = 0;
    QString NOM;
    QString PRENOM;
    bool Radie = false;
    // The JPEG as stored; empty when the pupil has no photo. Decoded on
    // demand: a tablet shows one class at a time, not the whole school.
    QByteArray PhotoJpeg;

    bool HasPhoto() const { return !PhotoJpeg.isEmpty(); }
    // Null when there is none or it cannot be decoded.
    QImage Photo() const;
};

class TOffLineClasse
{
public:
    TOffLineClasse(const QString &classeId, int annee, const QString &libelle);

    QString CLASSEID;
    QString CLASSELIB;
    int Annee = 0; // study level

    int Count() const { return static_cast<int>(m_eleves.size()); }
    // Null past the end.
    TOffLineEleve *GetEleve(int index) const;
    TOffLineEleve *FindEleve(int id) const;
    // False, and the pupil dropped, when one of the same ID is there.
    bool AddEleve(std::unique_ptr<TOffLineEleve> eleve);

private:
    std::vector<std::unique_ptr<TOffLineEleve>> m_eleves;
};

class TOffLineEcole
{
public:
    // An empty school (tests, and a window before its first read).
    explicit TOffLineEcole(const QString &nom);
    // Reads the file: classes by level then label, pupils by name then first
    // name. Raises EOffLineFichier for a missing, torn or foreign file.
    TOffLineEcole(const QString &nom, const QString &fichier);

    QString Nom;

    int NbClasses() const { return static_cast<int>(m_classes.size()); }
    TOffLineClasse *GetClasse(int index) const;
    // The first class of that id, or of that label; null when none.
    TOffLineClasse *FindClasseById(const QString &classeId) const;
    TOffLineClasse *FindClasse(const QString &libelle) const;
    // False, and the class dropped, when one of the same id is there.
    bool AddClasse(std::unique_ptr<TOffLineClasse> classe);
    // The classes of a level, sorted by label.
    QList<TOffLineClasse *> ListClassesOfAnnee(int annee) const;
    // The levels that have a class, in the order of their first class.
    QList<int> Annees() const;
    int NbEleves() const;

private:
    std::vector<std::unique_ptr<TOffLineClasse>> m_classes;
};

// ---- year panels of both tablets
// "Non défini", "1re année" ... "7e année"; a level above 7 gets "8e année"
// and so on, a negative one "Non défini".
QString LibelleAnneeHorsLigne(int annee);
// The colour of a level's panels; past the table's end the colours start
// again from level 0.
QColor CouleurAnneeTabletteRepas(int annee);
QColor CouleurAnneePresenceTab(int annee);

// ---- class column paging (shared by both windows)
inline constexpr int kHorsLignePanneauHauteur = 45;
inline constexpr int kHorsLignePanneauPas = 52;
// Classes per page of a column of that height between its two bars.
int ClassesParPageHorsLigne(int hauteurColonne, int hauteurBarreHaut, int hauteurBarreBas);

// ---- writing
// Progress of the writing: position, maximum, message, detail; answers false
// when the user cancelled (the writing goes on: a half-updated file would be
// worth less than the wait).
using TProgressionHorsLigne = std::function<bool(int, int, const QString &, const QString &)>;

struct TEcritureHorsLigne
{
    bool reconstruit = false; // rebuilt from scratch, every photo written
    QString raison;           // why it was rebuilt (French), empty otherwise
    int ajoutes = 0;          // rows added
    int modifies = 0;         // rows whose class changed
    int supprimes = 0;        // rows of another site removed
    int photos = 0;           // photos written
};

// Writes or brings up to date `chemin` from the loaded year `ecole`:
// rebuilt when the file's year is not the school's, its form is older or
// unreadable, or its set of pupils is not the year's present pupils of the
// site `site` (empty: every site); otherwise only the rows whose class
// changed and the photos changed since the last write are rewritten. Reads
// and writes "QUIO_LAST_UPDATE" and "QUIO_ANNEE" (written only once the file
// is in place). Raises EInOutError when the file cannot be written (the old
// file then stays).
TEcritureHorsLigne EcritFichierHorsLigne(TEcole *ecole, const QString &chemin, const QString &site,
                                         const TProgressionHorsLigne &progres = {});
