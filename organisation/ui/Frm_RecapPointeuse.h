#pragma once

#include <QWidget>

#include <memory>

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TEcole;
class TPersonnel;
class TPersonnelsPointeuses;

// The staff's clocking pairs of a period, one root row per member with the
// member's other pairs under it, and the member's total over the period.
class TFrmRecapPointeuse : public QWidget
{
    Q_OBJECT

public:
    // The columns of tvRecap; the last, hidden, holds the day as a short date
    // so that "Date pointage" sorts by date.
    enum Colonne { colNom, colType, colDate, colDebut, colFin, colTotal, colDateCachee, colNombre };
    // The state image of a row with an open (or start-less) pair, and of its root.
    static constexpr int kImagePaireOuverte = 10;

    explicit TFrmRecapPointeuse(QWidget *parent = nullptr);
    ~TFrmRecapPointeuse() override;

    void SetEcole(TEcole *ecole);
    TPersonnelsPointeuses *Pointages() const { return m_pointages.get(); }

    // The member a row carries, its state image (0 none).
    static TPersonnel *PersonnelDe(const QTreeWidgetItem *item);
    static int ImageEtat(const QTreeWidgetItem *item);

    QDateEdit *dtpDebut;
    QDateEdit *dtpFin;
    QComboBox *cmbPersonnelType;
    QPushButton *btnRefresh;
    QTabWidget *pcRecap;
    QTreeWidget *tvRecap;
    QWidget *pnlDetail;
    QLabel *lblTotalTitre;
    QLabel *lblTotal;
    QLabel *lblNom;
    QLabel *lblPeriode;

public Q_SLOTS:
    void FormShow();
    void FormClose();
    void btnRefreshClick();
    void cmbPersonnelTypeChange();
    void tvRecapChange();
    // Negative, 0 or positive as a sorts before, with or after b on the
    // stored column and direction.
    int tvRecapCompare(const QTreeWidgetItem *a, const QTreeWidgetItem *b) const;
    // Tree coordinates: the header row is the top 18 pixels.
    void tvRecapMouseDown(int x, int y);
    void tvRecapMouseUp();
    void dtpDebutChange();
    void dtpFinChange();

public:
    int ColonneTri() const { return m_colonneTri; }
    bool TriAscendant() const { return m_ascendant; }

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ChargeArbre();
    void Trie();

    TEcole *m_ecole = nullptr;
    std::unique_ptr<TPersonnelsPointeuses> m_pointages;
    int m_typeFiltre = 0; // 0: everybody
    int m_colonneTri = 0;
    bool m_ascendant = false;
    bool m_fermeture = false;
    bool m_remplissageTypes = false;
};

// "Module de pointage" of the main window, on the staff tab; shown only when
// the time clock is on (POINTEUSE).
void RegisterRecapPointeuseCommand();
