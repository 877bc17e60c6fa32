#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QWidget;

// The qualification certificates a pupil obtained, ticked among those
// offered; "Valider" needs at least one.
class TFrmChoixCertificat : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmChoixCertificat(QWidget *parent = nullptr);

    // One box per offered name, in order, ticked when the name was chosen.
    void SetCertificats(const QStringList &offerts, const QStringList &choisis, const QString &nomEleve);
    // Emptied, then the caption of every ticked box.
    void GetCertificats(QStringList &liste) const;
    int ShowModal();

    QLabel *lblTitre;
    QLabel *lblConsigne;
    QLabel *lblNomEleve;
    QScrollArea *sbCertificat;
    QWidget *sbCertificatContenu;
    QList<QCheckBox *> Cases;
    QPushButton *btnValider;
    QPushButton *btnAnnuler;

public Q_SLOTS:
    void btnValiderClick();
    void btnAnnulerClick();

private:
    QStringList m_offerts;
};
