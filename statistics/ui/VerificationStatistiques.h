#pragma once

// What the two statistics wizards share: the verification lines with their
// bar and mark, the missing FASE question and the anomaly report.

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>

class QLabel;
class QProgressBar;
class QTreeWidget;
class TRapport2;

// One line of the verification page: caption, bar, then a tick or a cross.
class TLigneVerification : public QWidget
{
public:
    enum class Etat { Attente, Correct, Erreur };

    TLigneVerification(const QString &libelle, QWidget *parent = nullptr);

    void SetEtat(Etat etat);
    Etat EtatCourant() const { return m_etat; }
    void Demarre(int maximum);
    void Avance();

    QLabel *lblLibelle;
    QProgressBar *pbProgression;
    QLabel *imgEtat;

private:
    Etat m_etat = Etat::Attente;
};

// The list of the pupils set aside: name, first name, class, anomaly.
QTreeWidget *CreeListeAnomalies(QWidget *parent);
void AjouteAnomalie(QTreeWidget *liste, const QString &nom, const QString &prenom, const QString &classe,
                    const QString &anomalie);

// Asks the FASE number until one is given and records it; false when the
// user gave up (nothing written).
bool DemandeFaseManquante(QWidget *parent);

class TEcole;
class TGrille;
class TListeOption;

// Asks the grids' missing option codes in one dialog (the dialog writes
// them). True when confirmed: the year's pupils of those grids then take the
// new code in their study rows in memory, as a reading now would give them.
bool DemandeCodesOptionsGrilles(QWidget *parent, TEcole &ecole, const QList<TGrille *> &grilles,
                                TListeOption *options);

// The anomaly list as a printable list report; null when it has no row.
// Previews the report, or says there is no anomaly to print.
void MontreRapportAnomalies(std::unique_ptr<TRapport2> rapport);
std::unique_ptr<TRapport2> RapportAnomalies(const QTreeWidget *liste, const QString &titre,
                                            const QString &anneeScolaire, const QString &nomEcole);
