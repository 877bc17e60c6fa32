#pragma once

#include "kiosks/tablets/TabletteDistante.h"

#include <QDialog>
#include <QImage>
#include <QList>
#include <QWidget>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QWidget;
class TCadrePhoto;
struct TStartupContext;

// The remote meal tablet: the classes of its site on the left, a class's
// pupils as photo frames; a press on a pupil moves his meal of today to the
// next type (none after the last). The top button sends the day's log to the
// drop box and closes. Works without the database, from the files of
// DossierTabletteDistante().
class TFrmTabletteRemote : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmTabletteRemote(QWidget *parent = nullptr);
    ~TFrmTabletteRemote() override;

    // The tablet's folder (DossierTabletteDistante() when not set).
    void SetDossier(const QString &dossier) { m_dossier = dossier; }

    // Loading: settings, unsent logs of earlier days, the site's files, the
    // pupils, the log and the class panels.
    void Button1Click();
    // Sends the log, then closes.
    void PNGButton1Click();
    // Sends the log; true once the server holds it.
    bool PNGButton2Click();

    void ShowClassPanels();
    // Pages of the class column (the up and down buttons).
    void PagePrecedente();
    void PageSuivante();
    void ClassPanelMouseDown(QLabel *panel);
    void ShowPupils(const QString &classe);
    void ArrangePhotos();
    void ShowMealStatus(TCadrePhoto *cadre);
    void PupilMouseDown(TCadrePhoto *cadre);

    const TMiniEcole *Ecole() const { return m_ecole.get(); }
    TRepasTablette *Journal() const { return m_journal.get(); }
    const QList<QLabel *> &PanneauxClasses() const { return m_panneaux; }
    const QList<TCadrePhoto *> &Cadres() const { return m_cadres; }
    int Page() const { return m_page; }
    int ClassesParPage() const;
    // The last message the tablet showed (tests read it).
    QString DernierMessage() const { return m_dernierMessage; }

    QWidget *panHaut;
    QPushButton *PNGButton1;  // send and close
    QPushButton *PNGButton2;  // send, hidden
    QPushButton *Button1;     // load again, hidden
    QPushButton *btnReglages; // shown while the tablet has no site
    QWidget *panClasses;
    QPushButton *btnHaut;
    QPushButton *btnBas;
    QScrollArea *scrPhotos;
    QWidget *panPhotos;
    QWidget *panChargement;
    QLabel *lblEtat;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // A press on a class panel.
    bool eventFilter(QObject *objet, QEvent *event) override;

private:
    void Affiche(const QString &texte, bool erreur);
    void MontrePage();
    QString Dossier() const;

    QString m_dossier;
    TReglagesTabletteDistante m_reglages;
    std::unique_ptr<TMiniEcole> m_ecole;
    std::unique_ptr<TRepasTablette> m_journal;
    QStringList m_classes;
    QString m_classeChoisie; // kept bold across pages and resizes
    QList<QLabel *> m_panneaux;
    QList<TCadrePhoto *> m_cadres;
    int m_page = 1;
    bool m_charge = false;
    QString m_dernierMessage;
};

// The tablet's workstation values: its site, its restaurant and the drop box
// account (password enciphered). Nothing is written while one is refused.
class TFrmReglagesTablette : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmReglagesTablette(QWidget *parent = nullptr);

    // True once written; otherwise the French reason, shown, and nothing
    // written.
    bool Enregistre();
    QString Erreur() const { return m_erreur; }

    QLineEdit *edtSite;
    QLineEdit *edtRestaurant;
    QLineEdit *edtServeur;
    QLineEdit *edtUtilisateur;
    QLineEdit *edtMotDePasse; // empty: the stored one kept
    QPushButton *btnOK;

private:
    QString m_erreur;
};

// The photo a tablet start left in its folder as ELEVE_ID.jpg; a null image
// when the file is missing or is no picture.
QImage LoadTabletPhoto(const QString &dossier, int eleveId);

// "-TO": the tablet as the application's window until it closes.
int LanceTabletteDistante(TStartupContext &context);
// "-TR": the same, then the main window under the kiosk user "REPAS".
int LanceTabletteDistanteRepas(TStartupContext &context);
// The kiosk user's session that "-TR" opens once connected; false with the
// French reason when the database holds no such user.
bool OuvreSessionRepas(QString &erreur);
