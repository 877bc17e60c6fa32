#pragma once

#include "core/TBaseClasse.h"
#include "core/base/Currency.h"
#include "core/base/TDateTime.h"

#include <QList>
#include <QString>
#include <functional>
#include <utility>

class TDatabase;
class TEcole;

// Transport codes of TYPE_TRANSPORT.
enum TTypeTransport : int {
    ttIndefini = 0,
    ttCarScolaire = 1,
    ttCarPrive = 2,
    ttAutre = 3,
    ttAPied = 4,
    ttBus = 5,
    ttTrain = 6,
    ttTram = 7,
    ttMetro = 8,
};
// The label of a transport code in the request; "indéfini" outside 0-8.
QString LibelleTransport(int code);

// The request's state, derived from its dates and refusal.
enum class TEtatActivite { EnCreation, EnTraitement, Refusee, Acceptee, Imprimee };
// "En création", "En traitement", "Refusé", "Accepté", "Imprimé".
QString LibelleEtatActivite(TEtatActivite etat);

// One school outing (a row of ACTIVITE); Id is ACTIVITE_ID. A missing date is
// the date-time 0.
class TActivite : public TBaseObject
{
public:
    QString NOM_ACTIVITE;
    int ANNEE_ACTIVITE = 0;
    TDateTime DATE_DEPART;
    TDateTime HEURE_DEPART; // time of day only
    QString LIEU_DEPART;
    TDateTime DATE_RETOUR;  // 0: the start day
    TDateTime HEURE_RETOUR; // time of day only
    QString LIEU_RETOUR;
    int ORGANISATEUR_ID = 0;    // a teacher when >= 1
    QString ORGANISATEUR_CODE;  // else this user
    Currency COUT_AMICALE;
    Currency COUT_SANS_AMICALE;
    int TYPE_TRANSPORT = ttIndefini;
    QString INFO_TRANSPORT;
    QString REMARQUE;
    QString ADRESSE;
    QString NUMERO;
    QString BOITE;
    QString LOCALITE;
    QString CODE_POSTAL;
    QString PAYS;
    QString TELEPHONE;
    QString MAIL;
    QString RAISON;
    QString ENCADREMENT[5];
    QString MATIERE[7];
    QString NOTE;
    TDateTime DATE_DEMANDE;
    TDateTime DATE_ACCEPTATION;
    bool FLG_MODIF = false;
    bool FLG_REFUS = false;
    int FRAIS_ID = 0;
    bool FLG_ACTIVITE_ECOLE = false;
    TDateTime IMPRESSION_DATE;
    QString IMPRESSION_USER;

    // The return date, or the start date when there is none.
    TDateTime GetDateFin() const;
    // Start date + start time and end date + return time.
    TDateTime GetDebut() const;
    TDateTime GetFin() const;
    // What each participant pays: cost minus contribution.
    Currency GetCoutFinal() const;
    // The first supervisor even when empty, then ", " and each other one
    // filled.
    QString GetEncadrants() const;
    QString GetMatieres() const;
    // The supervisors not blank.
    int GetNombreEncadrants() const;
    // "intra-muros" or "extra-muros".
    QString GetTypeActivite() const;

    TEtatActivite GetEtat() const;
    QString GetLibelleEtat() const { return LibelleEtatActivite(GetEtat()); }
    bool IsEnTraitement() const;
    bool IsAcceptee() const;
    // What an organiser may still change: in creation or refused.
    bool IsModifiableParOrganisateur() const;

    // The transitions; each writes only its fields, the caller adds and saves.
    void Soumet(TDateTime aujourdhui);     // DD = today, refusal lifted
    void Accepte(TDateTime aujourdhui);    // DA = today, refusal lifted
    void Refuse();                         // DA = 0, refused
    void DemandeRevision();                // DA = 0, DD = 0, refusal lifted
    void MarqueAvisEnvoye(TDateTime aujourdhui, const QString &utilisateur);
};

// An identifier as text with the activity found for it, if any.
using TEntreeActivite = std::pair<QString, TActivite *>;
using TListeEntreesActivites = QList<TEntreeActivite>;

// The outings of one school year.
class TAllActivite : public TDistributor
{
public:
    explicit TAllActivite(int annee, TDatabase *db = nullptr);

    const int Annee;

    TActivite *GetItem(int index) const { return static_cast<TActivite *>(Items[index]); }
    // Null when absent.
    TActivite *FindById(int id) const;
    TActivite *Add(TActivite *item);
    void Delete(TActivite *item);

    // Accepted, not refused and with a final cost above 0, in collection
    // order, whether billed or not. Clears the list; returns its count.
    int GetActivitesFacturables(QList<TActivite *> &liste) const;
    // The last activity other than `exclue` where the trimmed supervisor
    // name (case kept) supervises during a period overlapping [debut, fin].
    TActivite *FindConflitEncadrant(const QString &nom, const TActivite *exclue, TDateTime debut,
                                    TDateTime fin) const;
    // Entries whose activity's days overlap [debut, fin] get it attached, the
    // others are removed; unknown identifiers stay without activity. A text
    // that is not an integer raises EConvertError.
    void FiltrePeriode(TListeEntreesActivites &liste, TDateTime debut, TDateTime fin) const;
    // The first activity billed by that fee is let go and saved; returns
    // whether one was.
    bool SupprimeLienFrais(int fraisId);

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    std::optional<TDroitEcriture> DroitEcriture() const override;

private:
    bool m_detacheFrais = false;
};

// The fees' hook: a deleted fee lets go of its outing. The outing's year is
// read from the database; when it is the one `ecoleCourante` shows, that
// year's cached list is changed. Called from InstallChildcare().
void InstallActivitesFrais(std::function<TEcole *()> ecoleCourante = {});
