#pragma once

// The kitchen's day at the meal kiosk: the orders of a day grouped by meal
// and supplements, the labels of the screen list, the five day buttons, the
// refresh of the day (platform, scanners' files, tablets) and the data of
// the printed documents. No widgets: the kiosk window and the orders
// overview's kitchen hook draw and print what is built here.

#include "core/base/TDateTime.h"
#include "fees/DocumentsCompte.h"
#include "meals/NumerosServices.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

class TEcole;
class TRepasDateDuJour;
class TRepasEleve;
class TRepasEleves;

// The service numbers beside the classes' own (kServicePersonnel1,
// kServiceNonAttribue, kServicePersonnel2) are meals/NumerosServices.h's.

// The display filter AffichageRepas.
inline constexpr int kAffichageTout = 0;
inline constexpr int kAffichageSandwichs = 1;
inline constexpr int kAffichageRepas = 2;

// The documents of NumeroDoc; the kiosk setting is read as it is.
inline constexpr int kDocCommandeMin = 0;
inline constexpr int kDocCommandeMax = 10;
// The template of a document number; empty outside 0 to 10.
QString ModeleDocumentCommandeJour(int numeroDoc);
// Documents 3 and 4 list one row per meal instead of groups.
bool DocumentParRepas(int numeroDoc);
// What a NumeroDoc outside 0 to 10 prints: nothing, and this.
QString MessageNumeroDocInvalide(int numeroDoc);

// One meal row of the day, the columns the kitchen's lists read.
struct TLigneJour
{
    int Id = 0;
    int EleveId = 0;
    int PersonnelId = 0;
    int TypeId = 0;
    std::array<int, 10> Supplements{};
    bool Reservation = false;
    TDateTime DateRepas;
    TDateTime DateReservation;
    int RestoId = 0; // RESERVATION_FOR_RESTO_ID
};
// The year's rows of `jour`, by type then identifier (one bound statement).
QList<TLigneJour> LitLignesJour(int anneeScolaire, TDateTime jour);

// One meal of the day as the lists show it.
struct TRepasCommandeJour
{
    int RepasId = 0;
    int EleveId = 0;
    int PersonnelId = 0;
    QString Nom;    // the pupil's "NAME First", the staff member's name and first name
    QString Classe; // the class label, or the staff member's type
    QString TexteRepas;
};

// A meal type with one combination of supplements (columns 1 to 13 of the
// kiosk's grid), or one meal alone for documents 3 and 4.
struct TGroupeCommandeJour
{
    int TypeId = 0;
    std::array<int, 10> Supplements{};
    QString Codes;                   // the supplements' letters (CODE_REPAS)
    QString TexteRepas;              // the type's label, then the supplements' unless CODE_REPAS
    QString Texte;                   // TexteRepas, a blank and Codes
    QList<TRepasCommandeJour> Repas; // sorted by name
};

struct TArbreCommandesJour
{
    QList<TGroupeCommandeJour> Groupes; // in the order first met
    // "Un supplément n'a pas de lettre comme code", once per meal concerned.
    QStringList Avertissements;
    int NombreRepas() const;
};

// One label of the screen list on `panCommande`.
struct TEtiquetteCommande
{
    QString Texte;
    int Left = 0;
    int Top = 0;
    int Taille = 12;
};

// Labels placed in columns of 16 then 20 rows; `largeur` measures a text
// at a size in pixels. No group: the single "Aucune commande pour le moment".
QList<TEtiquetteCommande> EtiquettesCommande(const TArbreCommandesJour &arbre,
                                             const std::function<int(const QString &, int taille)> &largeur);
inline const QString kAucuneCommande = QStringLiteral("Aucune commande pour le moment");

// The five days of "Select Jour": today, then the next four opening days
// from tomorrow (NextOpeningDay: weekends, holidays, REPA_MERCR).
QList<TDateTime> JoursCommande(TEcole &ecole, TDateTime aujourdhui);
// "Commande du jour", then "Commande du " and the long date of each.
QStringList LibellesJoursCommande(const QList<TDateTime> &jours);

// The document's "Service" text: "1er service -", "2e service -", "Service
// du personnel N°1 -", ..., empty for the others.
QString TexteServiceDocument(int service);

// What a refresh step reported; empty when it went well or did nothing.
struct TRapportActualisation
{
    QStringList Erreurs; // French, one per failed step
    QStringList Statuts; // the platform's outcome texts
    bool Ok() const { return Erreurs.isEmpty(); }
};

// The day of the kitchen: the kiosk window's state of the order pages, also
// driven without a window by the orders overview.
class TCommandesJour
{
public:
    explicit TCommandesJour(TEcole &ecole);
    ~TCommandesJour();
    TCommandesJour(const TCommandesJour &) = delete;
    TCommandesJour &operator=(const TCommandesJour &) = delete;

    TEcole &Ecole() const { return m_ecole; }

    // The state the pages share.
    int ServiceCount = 0;    // CLASSE2 rows and classes with a service; 0: no services
    int OrderDay = 0;        // 0 today, 1 to 4 the next opening days
    TDateTime OrderListDate; // a date given by the overview; zero: none
    TDateTime PrintDate;
    int PrintService = 0;
    int NumeroDoc = 1;
    int AffichageRepas = kAffichageTout;
    int BorneID = 0; // the kiosk's restaurant; 0: all

    // Told true while the tablets are received ("Veuillez patienter..."),
    // then false, also when the step fails.
    std::function<void(bool attente)> OnAttente;

    // The computer's day (Clock: tests fix it).
    static TDateTime Today();

    // The day OrderDay stands for.
    TDateTime OrderDayDate() const;
    // The meal records of the day as a collection, for what writes them
    // (the platform's import, the sandwich numbers); null until asked.
    TRepasDateDuJour *DayMeals() const { return m_dayMeals.get(); }
    // Loaded for `date` (zero: OrderDayDate) when not already there.
    TRepasDateDuJour *LoadDayMeals(TDateTime date = TDateTime());
    // The day's rows the trees were built from, and the collection, let go.
    void ReleaseDayMeals();

    // The orders of the day for the service (date zero: the day of OrderDay).
    void BuildDayOrderTree(int service, TDateTime date);
    // Today's orders grouped, from DayMeals, which is then released.
    void BuildTodayOrderTree(int service);
    const TArbreCommandesJour &Arbre() const { return m_arbre; }
    const TArbreCommandesJour &ArbreDuJour() const { return m_arbreDuJour; }
    // The tree the screen lists: today's for documents 3 and 4.
    const TArbreCommandesJour &ArbreAffiche() const;
    // The filter changed: both trees rebuilt for the service.
    void ApplyOrderFilter(int affichage, int service);

    // Whether a meal of the day belongs to the service.
    bool DansService(const TRepasEleve &repas, int service) const;

    // ---- The refresh of the day.
    // The platform's reservations of the day into DayMeals (only when
    // REPAS_LMV is above 0): the computer's date, or the OrderDay day when
    // DayMeals had to be loaded for it.
    void ImportPlatformReservations(TRapportActualisation &rapport);
    // The tablets' files received and validated (only when TABL_RESER).
    void IntegrateTabletReservations(TRapportActualisation &rapport);
    // "TypeRepas.txt" and "ReceptionRepas.txt" to the scanners' folder
    // "0000" (only when REPA_FTP).
    void SendScannerFiles(TRapportActualisation &rapport);
    // The platform's duplicate reservations removed (one transaction).
    void RemoveDuplicateReservations(TRapportActualisation &rapport);
    // "Actualiser": the four steps in order, each with its own error, then
    // both trees for the service.
    TRapportActualisation Refresh(int service);

    // ---- The documents' data (the layouts and printing are the window's).
    struct TContexte
    {
        QString NomEcole;
        QString AnneeScolaire;
        QString DateDebut; // "dddd d mmmm yyyy hh:mm:ss"
        QString Service;   // TexteServiceDocument, when the school has services
        QString Restaurant;
    };
    TContexte Contexte(int service) const;
    // Documents 0 to 6 from the day's tree.
    TDocumentCompte DocumentCommande() const;
    // Document 9: classes of PrintService, then the staff.
    TDocumentCompte DocumentParClasse();
    // Document 10: today's pupils' reservations of the service by reservation time.
    TDocumentCompte DocumentParHeure(int service);

private:
    void Grouper(TArbreCommandesJour &arbre, const QList<const TLigneJour *> &repas, bool parRepas) const;
    bool GardeType(const TLigneJour &repas) const;
    bool DansService(const TLigneJour &ligne, int service) const;
    // The day's rows for `date` (zero: OrderDayDate), read when not already there.
    const QList<TLigneJour> &Lignes(TDateTime date = TDateTime());

    TEcole &m_ecole;
    std::unique_ptr<TRepasDateDuJour> m_dayMeals;
    bool m_lignesLues = false;
    TDateTime m_lignesJour;
    QList<TLigneJour> m_lignes;
    TArbreCommandesJour m_arbre;
    TArbreCommandesJour m_arbreDuJour;
};
