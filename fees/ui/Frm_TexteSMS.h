#pragma once

#include <QDialog>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;

// "Préparation pour l'envoi de SMS": a reminder's text of at most 150
// characters with fields to insert. It writes nothing.
class TFrmTexteSMS : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kLongueurMax = 150;

    explicit TFrmTexteSMS(QWidget *parent = nullptr);

    // Mode 0 meal reminders, 1 fee reminders.
    void SetTexte(const QString &texte, int mode);
    int Mode() const { return m_mode; }
    // Where the field menu opens: the button's left edge and bottom, each
    // plus 10 pixels, on the screen.
    QPoint PositionMenu() const;

    QPlainTextEdit *Memo1;
    QLabel *lblNombreCaractere;
    QPushButton *btnInserer;
    QMenu *PopupMenu1;
    QAction *miSolde;
    QAction *miCompteBancaire;
    QAction *miCommunication;
    QAction *miSeuil;
    QAction *miPrenom;
    QPushButton *btnValider;
    QPushButton *btnCancel;

public Q_SLOTS:
    void Memo1Change();
    void btnInsererClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Insere(const QString &champ);
    int m_mode = 0;
};
