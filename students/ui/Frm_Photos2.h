#pragma once

// The students' photos window, docked by "Gestion des photos": it follows
// the main tree's pupil, and gives him a photo from a folder of picture
// files, by the automatic import or from the scanning phone.

#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class TEcole;
class TEleve;
class TFrmMain;

// The folder of picture files, the preview and its rotation, shared by the
// two photo windows.
class TPanneauFichiersPhotos : public QWidget
{
    Q_OBJECT

public:
    explicit TPanneauFichiersPhotos(QWidget *parent = nullptr);

    QLineEdit *edDossier;
    QToolButton *SpeedButton2; // folder choice
    QListWidget *FileListPhoto;
    QLabel *lblTaille;
    QToolButton *SpeedButton1; // real size
    QToolButton *SpeedButton4; // rotation
    QLabel *lblRotation;
    QLabel *Preview;

    QString Dossier() const { return m_dossier; }
    QStringList Fichiers() const;
    // The list takes the folder and these names (field text and hint too).
    void SetDossier(const QString &dossier, const QStringList &fichiers);
    // The previewed picture, turned; null when none.
    const QImage &Apercu() const { return m_apercu; }
    int Angle() const { return m_angle; }
    void SetAngle(int angle);
    // Folder, list, size and preview emptied.
    void Vide();
    void VideListe();

public Q_SLOTS:
    void SpeedButton2Click();
    void FileListPhotoClick();
    void SpeedButton1Click();
    void SpeedButton4Click();

private:
    void AfficheApercu(const QImage &image);

    QString m_dossier;
    int m_angle = 0;
    QImage m_apercu;
};

// The automatic import of the panel's files into `ecole`'s pupils, with its
// question and end message; true when it ran to the end. `deplacer`: the
// files are then moved out of the phone's folder.
bool ImportAutomatiquePhotos(TPanneauFichiersPhotos &panneau, const TEcole &ecole, bool deplacer);
// The first-generation phone import: the phone's new images copied into the
// phone folder, removed from the phone, then imported.
void ImportTelephonePhotos(TPanneauFichiersPhotos &panneau, const TEcole &ecole, bool deplacer);
// The stored photo into `cible` (its size), "Pas de photo" when none; true
// when a photo is shown.
bool AffichePhotoEleve(TEleve *eleve, QLabel *cible);
// Stores the panel's preview as the pupil's photo, asking before replacing
// one; true when stored.
bool AppliquePhotoEleve(TEleve &eleve, const QImage &apercu);
// Asks, then deletes the pupil's photo; true when deleted.
bool EffacePhotoEleve(TEleve &eleve);

class TFrmPhoto2 : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmPhoto2(QWidget *parent = nullptr);

    void SetEcole(TEcole *ecole) { m_ecole = ecole; }
    TEleve *Eleve() const { return m_eleve; }
    bool ImportAutomatiqueTermine() const { return m_importAuto; }

    QLabel *lblClasse;
    QLabel *lblNom;
    QLabel *lblPrenom;
    QLabel *ImagePhoto; // 114 × 152
    TPanneauFichiersPhotos *Fichiers;
    QPushButton *PNGButton1;
    QPushButton *PNGButton2;
    QPushButton *btnTransfertAutomatique;
    QPushButton *btnAndroid;
    QPushButton *btnEnvoyer;

public Q_SLOTS:
    void PNGButton1Click();
    void PNGButton2Click();
    void btnTransfertAutomatiqueClick();
    void PNGButton3Click();
    void btnEnvoyerClick();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void customEvent(QEvent *event) override;

private:
    void ShowEleve();
    void VideEleve();
    void ImportFromScanner();
    void SendPhotosToPhone();

    TEcole *m_ecole = nullptr;
    TEleve *m_eleve = nullptr;
    bool m_photoAffichee = false;
    bool m_importAuto = false;
};

// Adds "Gestion des photos" to the pupils' tab.
void RegisterPhotos2Command();
