#pragma once

#include <QFrame>

class QLabel;
class QProgressBar;
class QToolButton;
class QTreeWidget;

// The result panel of the teacher's missing-grades search, at the bottom of
// the grade panel: title bar with its close button, progress bar, count,
// hint link, "Détail" with its fold button, and the list.
class TPanCoteManquante : public QFrame
{
    Q_OBJECT

public:
    static constexpr int kHauteurPliee = 112;
    static constexpr int kHauteurDepliee = 250;

    explicit TPanCoteManquante(QWidget *parent);

    // Shown, emptied and ready for `noeuds` steps.
    void Commence(int noeuds);
    // The walk goes on while the panel is shown: closing it stops the walk.
    bool Avance(int index);
    void Ajoute(const QString &matiere, const QString &classe, const QString &nom, int compte);
    void Termine();
    // A search is walking: a second one waits for it to end (the walk lets
    // events run).
    bool EnCours = false;

    QLabel *lblTitre;
    QToolButton *SpeedButton3; // close
    QProgressBar *ProgressBar1;
    QLabel *lblNombre;
    QLabel *lblAide;
    QLabel *lblDetail;
    QToolButton *btnDetail;
    QTreeWidget *ListView1;

public Q_SLOTS:
    void btnDetailClick();
    void lblDetailClick();
    void SpeedButton3Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
