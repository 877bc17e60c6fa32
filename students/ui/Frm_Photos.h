#pragma once

// The photo window with a student tree of its own ("Gestion des Photos"):
// the same folder, preview and import as the photos window, the photo
// applied and deleted by the toolbar's "Enregistrer" and "Effacer".

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class QTreeWidget;
class TEcole;
class TEleve;
class TPanneauFichiersPhotos;

// The file name the photo is exported to; empty when the user gives up.
// Tests answer it instead of the save dialog.
using TDemandeFichierExportPhoto = std::function<QString(QWidget *parent)>;
void SetDemandeFichierExportPhoto(TDemandeFichierExportPhoto demande);

class TFrmPhoto : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmPhoto(QWidget *parent = nullptr);
    ~TFrmPhoto() override;

    TEcole *Ecole() const { return m_ecole.get(); }

    QToolButton *btnElevesRadies;
    QTreeWidget *Treeview1;
    QLineEdit *edNomPrenom;
    QLineEdit *edClasse;
    QLabel *ImagePhoto; // 49 × 65
    QMenu *PopupMenu1;
    QAction *mnuExporterlaphoto;
    TPanneauFichiersPhotos *Fichiers;
    QPushButton *SpeedButton3;
    QPushButton *btnAndroid;

    // Builds its own year and tree; the selection is lost.
    void LoadTree();

public Q_SLOTS:
    void btnElevesRadiesClick();
    void PopupMenu1Popup();
    void mnuExporterlaphotoClick();
    void SpeedButton3Click();
    void btnAndroidClick();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void customEvent(QEvent *event) override;

private:
    TEleve *EleveSelectionne() const;
    void ShowEleve();
    void VideEleve();
    void Enregistre();
    void Efface();

    std::unique_ptr<TEcole> m_ecole;
    bool m_photoAffichee = false;
};

// Adds "Gestion des Photos" to the pupils' tab.
void RegisterPhotoCommand();
