#pragma once

#include "kiosks/CacheBorne.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class TEcole;
class TFileTable;

// The card-scan kiosk's four tables and their files in the kiosk folder,
// under the names the meal kiosk uses, with this kiosk's smaller set of
// fields. A file of the other kiosk generation has other fields and is
// refused when read (EKioskCache: "Le fichier « … » n'a pas pu être lu : …"),
// as is one holding a number the kiosk cannot use (an identifier past an int,
// an amount past the money limits), naming its record and field.
// Online each table is filled from the school year and saved; offline it is
// read back from its file.

// A meal type as the card-scan kiosk keeps it.
struct TTypeRepasScan
{
    int Id = 0;
    QString Libelle;
    int TypeFamille = 0; // picture "Repas<TypeFamille>.png" of the kiosk folder
    Currency Montant;    // MONTANT, euros
    bool Interne = false;
    bool Externe = false;
    bool Personnel = false;
    bool Facturer = false;
    bool FlgResto = false;
};

class TCacheScan
{
public:
    // `ecole`: the current year (unused offline, kept by the caller);
    // `codeImplantation`: the setting Code_Implantation, empty for every
    // site; `folder`: the kiosk folder, empty takes GetAppDataFolder().
    TCacheScan(TEcole *ecole, bool horsConnexion, const QString &codeImplantation,
               const QString &folder = QString());
    ~TCacheScan();
    TCacheScan(const TCacheScan &) = delete;
    TCacheScan &operator=(const TCacheScan &) = delete;

    bool HorsConnexion() const { return m_horsConnexion; }
    void SetHorsConnexion(bool horsConnexion) { m_horsConnexion = horsConnexion; }
    const QString &CodeImplantation() const { return m_codeImplantation; }
    const QString &Folder() const { return m_folder; }

    // Online: true; offline: the four files are all there.
    bool DataSetsExist() const;

    // Each raises EKioskCache with the French message the start-up shows.
    // Pupils of the year who have not left, of the site when one is set;
    // BALANCE is the live balance (GetSoldeRepas) with a site, the year's
    // account (ComputeSoldeRepas) without. `progress` gets the splash texts.
    void LoadDataSetEleve(const std::function<void(const QString &)> &progress = {});
    // The previous year's pupils awaiting their retake (IsResultatEnAttente),
    // of the site, whose matricule is not there yet, with SESSION2 1; only
    // within the retake period. Online only.
    void AddElevesSession2();
    // Every staff member (no site filter), MATRICULE without spaces.
    void LoadDataSetPersonnel();
    // Classes not wholly left, of the site when one is set.
    void LoadDataSetClasse();
    // Types that are not supplements, obsolete ones kept; `save` false
    // leaves the file as the start wrote it (the types read again at a scan).
    void LoadDataSetTypeRepas(bool save = true);
    // All four, in the start-up's order.
    void LoadDataSets(const std::function<void(const QString &)> &progress = {});

    // The pupil of MATRICULE `code` (case ignored), the search filter
    // removed first; an empty code finds nobody.
    std::optional<TEleveCds> FindEleveCds(const QString &code) const;
    // The staff member of the code without its spaces, case ignored.
    std::optional<TPersonnelCds> FindPersonnelCds(const QString &code) const;
    std::optional<TEleveCds> EleveById(int id) const;
    std::optional<TPersonnelCds> PersonnelById(int id) const;
    // False (image null) when the person has no readable photo.
    bool LoadPhotoEleve(int eleveId, QImage &photo) const;
    bool LoadPhotoPersonnel(int personnelId, QImage &photo) const;

    // The kiosk's copy of a balance (memory only): lowered at each meal so
    // that the next scan of the person finds what the kiosk recorded.
    void SetBalanceEleve(int eleveId, Currency balance);
    void SetBalancePersonnel(int personnelId, Currency balance);

    // ---- Search pages.
    // The classes of a year level, in table order, at most `limite`.
    QList<TClasseCds> ClassesNiveau(int niveau, int limite = 28) const;
    // A class's pupils, in table order.
    QList<TEleveCds> ElevesClasse(const QString &classeId) const;
    // A staff type's members, in table order.
    QList<TPersonnelCds> PersonnelsType(int typePersonnel) const;
    bool HasPersonnelType(int typePersonnel) const;

    // ---- Meal types, in table order.
    QList<TTypeRepasScan> TypesRepasCds() const;
    std::optional<TTypeRepasScan> TypeRepas(int id) const;

    TFileTable &Eleves() const { return *m_eleves; }
    TFileTable &Personnels() const { return *m_personnels; }
    TFileTable &Classes() const { return *m_classes; }
    TFileTable &TypesRepas() const { return *m_typesRepas; }

    // The file names, without extension, in the kiosk folder.
    static constexpr const char *FichierTypesRepas = "DataSetTypeRepas";
    static constexpr const char *FichierEleves = "DataSetEleve";
    static constexpr const char *FichierClasses = "DataSetClasse";
    static constexpr const char *FichierPersonnels = "DatasetPersonnel";

private:
    void DefineTables();
    void SaveTable(const TFileTable &table, const char *name) const;
    void LoadTable(TFileTable &table, const char *name);

    // Row of an identifier, and of an upper-cased matricule (the first),
    // built at the first search after a table was filled or read.
    struct TIndexScan
    {
        bool Pret = false;
        QHash<int, int> ParId;
        QHash<QString, int> ParMatricule;
    };
    const TIndexScan &Index(const TFileTable &table, TIndexScan &index) const;

    TEcole *m_ecole;
    bool m_horsConnexion;
    QString m_codeImplantation;
    QString m_folder;
    std::unique_ptr<TFileTable> m_typesRepas;
    std::unique_ptr<TFileTable> m_eleves;
    std::unique_ptr<TFileTable> m_classes;
    std::unique_ptr<TFileTable> m_personnels;
    mutable TIndexScan m_indexEleves;
    mutable TIndexScan m_indexPersonnels;
};
