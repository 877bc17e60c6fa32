#pragma once

#include "core/base/Currency.h"
#include "core/base/Exception.h"

#include <QHash>
#include <QImage>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class TEcole;
class TEleve;
class TFileTable;
class TPersonnel;

// A pupil at the kiosk: the one in front of it, the last one served, a photo
// frame's tag.
struct TEleveCds
{
    int Id = 0; // ELEVE_ID
    QString Nom;
    QString Prenom;
    QString Classe;
    QString Matricule;
    bool Interne = false;
    bool Facturer = false; // meals paid by an outside body
    Currency Balance;      // euros
    bool Session2 = false; // a previous year's pupil awaiting the retake
    int TypeEleve = 0;     // tariff category 1 to 3
    bool IsFondamental = false;
};

// A staff member at the kiosk.
struct TPersonnelCds
{
    int Id = 0; // PERSONNEL_ID
    QString Nom;
    QString Prenom;
    QString Matricule;
    int TypePersonnel = 0;
    int TypeTarif = 0;
    double Balance = 0; // euros
    bool RepasGratuit = false;
    bool FlagFacturer = false;
};

// A class button of the search pages.
struct TClasseCds
{
    QString Id; // site code, class code and sub-class joined
    QString Nom;
    int Niveau = 0;
    bool FlgDaspa = false;
    bool FlgFondamental = false;
};

// The meal type of the one-meal mode.
struct TTypeRepasCds
{
    int Id = -1; // -1: none
    QString Libelle;
    double Montant = 0; // euros
};

// The first value of a kiosk or tablet table file that could not be used as
// it is: an identifier, level or type past an int would wrap round to
// another one, an amount past the money limits would stop the scan that
// reads it. "enregistrement N, champ X : la valeur V est hors limites.",
// empty when there is none.
QString PremiereValeurHorsLimites(const TFileTable &t);

// Each person's meal balance of the year as TEleve/TPersonnel::
// ComputeSoldeRepas gives it (payments minus the cost of the meals), for
// every person in two grouped statements instead of two per person.
struct TSoldesRepasAnnee
{
    QHash<int, Currency> eleves, personnels;
};
TSoldesRepasAnnee LitSoldesRepasAnnee(const TEcole &ecole);

// The cache cannot be built, read or written; the message is for the kiosk's
// start-up to show before it closes.
class EKioskCache : public Exception
{
public:
    using Exception::Exception;
};

// Reads `nom` of `dossier` into `table`; a file that cannot be read, or one
// holding a value past its limits (then emptied), raises EKioskCache naming it.
void ChargeTableBorne(TFileTable &table, const QString &dossier, const char *nom);

// How the kiosk started, from its settings and the database test.
struct TContexteCache
{
    bool HorsConnexion = false; // the database did not answer at start-up
    bool ModeEnReseau = false;  // pupils and staff read from the model, never cached
    int GroupeProduit = 0;      // 0 every meal type, >0 that group's, <0 none
};

// The kiosk's four tables (meal types, pupils, classes, staff) and their
// files in the kiosk folder. Online they are filled from the school year and
// saved; offline they are read back from the files.
class TCacheBorne
{
public:
    // `folder` is the kiosk folder (GetAppDataFolder() by default); `ecole`
    // the current year, unused offline, kept by the caller.
    TCacheBorne(TEcole *ecole, const TContexteCache &contexte, const QString &folder = QString());
    ~TCacheBorne();
    TCacheBorne(const TCacheBorne &) = delete;
    TCacheBorne &operator=(const TCacheBorne &) = delete;

    // The four tables with their fields, empty.
    void CreateDataSets();
    // Meal types, pupils, previous year's retake pupils, classes, staff, then
    // `writeStartDate` (KioskIni::WriteStartDate). Online the
    // files are built beside the old ones and replace them only when all are
    // complete. `progress` receives the splash texts. Raises EKioskCache.
    void FillDataSets(const std::function<void(const QString &)> &progress = {},
                      const std::function<void()> &writeStartDate = {});
    // The meal-type table refilled for the meal pages (and its file while online).
    void FillTypesRepas();
    void FillEleves(const std::function<void(const QString &)> &progress = {});
    void FillElevesAnneePrecedente();
    void FillClasses();
    void FillPersonnels();

    // Online: always true. Offline: the four files are all there.
    bool OfflineFilesPresent() const;

    // The scanned code as it came; none when nobody matches (an empty code
    // never matches).
    std::optional<TEleveCds> FindStudent(const QString &code) const;
    std::optional<TPersonnelCds> FindStaff(const QString &code) const;
    // The person's photo; false (image left null) when there is none.
    bool LoadPhotoEleve(const TEleveCds &eleve, QImage &photo) const;
    bool LoadPhotoPersonnel(const TPersonnelCds &personnel, QImage &photo) const;

    // Noted while the classes are filled online, and read back from the
    // classes' own flags offline, so that the search pages are the same.
    bool HasClasseFondamentale() const { return m_hasFondamental; }
    bool HasClasseDaspa() const { return m_hasDaspa; }

    // The tables as they are, for the search pages and the meal pages.
    TFileTable &TypesRepas() const { return *m_typesRepas; }
    TFileTable &Eleves() const { return *m_eleves; }
    TFileTable &Classes() const { return *m_classes; }
    TFileTable &Personnels() const { return *m_personnels; }
    // The rows of the classes table as records, in table order.
    QList<TClasseCds> ClassesCds() const;
    // A person of the school-year model as the kiosk holds him (network
    // mode): balance 0, the kiosk reads it when it serves him.
    static TEleveCds EleveDuModele(TEleve &eleve);
    static TPersonnelCds PersonnelDuModele(const TPersonnel &personnel);

    const QString &Folder() const { return m_folder; }
    bool HorsConnexion() const { return m_contexte.HorsConnexion; }
    void SetHorsConnexion(bool horsConnexion) { m_contexte.HorsConnexion = horsConnexion; }
    bool ModeEnReseau() const { return m_contexte.ModeEnReseau; }

    // The file names, without extension, in the kiosk folder.
    static constexpr const char *FichierTypesRepas = "DataSetTypeRepas";
    static constexpr const char *FichierEleves = "DataSetEleve";
    static constexpr const char *FichierClasses = "DataSetClasse";
    static constexpr const char *FichierPersonnels = "DatasetPersonnel";

private:
    void SaveTable(const TFileTable &table, const char *name) const;
    void LoadTable(TFileTable &table, const char *name);
    // Ends a swap that a stop interrupted after every new file was complete.
    void FinishSwap();
    void DefineTables();

    TEcole *m_ecole;
    TContexteCache m_contexte;
    QString m_folder;
    std::unique_ptr<TFileTable> m_typesRepas;
    std::unique_ptr<TFileTable> m_eleves;
    std::unique_ptr<TFileTable> m_classes;
    std::unique_ptr<TFileTable> m_personnels;
    QString m_staging; // set while FillDataSets builds the new files beside the old
    bool m_differeEleves = false;
    bool m_hasFondamental = false;
    bool m_hasDaspa = false;
};
