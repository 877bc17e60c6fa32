#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class TEcole;
class TFrmMain;
struct TLigneResultatEchange;

// "Synchronisation des informations": today's reservations, pupils, staff
// and meal types sent to the phone scan app by cable; the reservations it
// validated and the meals it sold directly brought back. Rows are only ever
// added while the window lives.
class TFrmSynchronisationRepas : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmSynchronisationRepas(QWidget *parent = nullptr);
    ~TFrmSynchronisationRepas() override;

    void SetEcole(TEcole *ecole) { m_ecole = ecole; }
    // "Envoyer informations" and "Récupérer informations".
    void SendToScanner();
    void ReceiveFromScanner();
    // The receiving folders and the log live here.
    static QString GetWorkFolder();

    QPushButton *btnEnvoyer;
    QPushButton *btnRecevoir;
    QLabel *lblEtape;
    QProgressBar *pbEtape;
    QTreeWidget *lvValidation;
    QTreeWidget *lvAchatDirect;

private:
    void ShowSyncProgress(int position, int max, const QString &texte, const QString &detail);
    void AjouteLignes(QTreeWidget *liste, const QList<TLigneResultatEchange> &lignes);
    TEcole *m_ecole = nullptr;
};

// Docks the window for the meals tab's "Synchronisation Tablettes" (school
// setting NEW_SCAN); true once it is docked.
bool DockSynchronisationRepas(TFrmMain &main);
