#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

class QAction;
class QActionGroup;
class QComboBox;
class QFontComboBox;
class QLabel;
class QSpinBox;
class QTextCharFormat;
class QTextEdit;
class QToolBar;

// The letters' rich-text editor: a tool bar (font, size, bold, italic,
// underline, alignment, undo, cut, copy, paste), the "Champs d'information :"
// inserter of the caller's bracket fields and the text. The tools follow the
// caret without acting; used by the user documents, the fee letters and the
// meal letters.
class TEditeurCourrier : public QWidget
{
    Q_OBJECT

public:
    explicit TEditeurCourrier(QWidget *parent = nullptr);

    // (label, field) pairs; a heading has an empty field and inserts nothing.
    void SetChamps(const QList<QPair<QString, QString>> &champs);
    // Reading: the text, the inserter and the editing tools are locked; copy
    // stays with a selection.
    void SetLectureSeule(bool lectureSeule);
    bool LectureSeule() const;
    // The tools shown as the caret's format and paragraph.
    void MajOutils();
    // A stored text: RTF, or the plain Latin-1 text of an older one. Of a
    // damaged RTF the readable part is shown and the user told that `sujet`
    // ("Le modèle « ... »") is damaged. The undo history starts there.
    void ChargeTexte(const QByteArray &texte, const QString &sujet);

    QToolBar *tbEdition;
    QFontComboBox *cmbPolice;
    QSpinBox *edtTaille;
    QAction *actGras;
    QAction *actItalique;
    QAction *actSouligne;
    QAction *actGauche;
    QAction *actCentre;
    QAction *actDroite;
    QAction *actAnnuler;
    QAction *actCouper;
    QAction *actCopier;
    QAction *actColler;
    // The inserter's row: beside the tool bar unless the caller lays it
    // out elsewhere.
    QWidget *pnlChamps;
    QLabel *lblChamps;
    QComboBox *cmbChamps;
    QTextEdit *reDocument;

private:
    void ChampChoisi(int index);
    void MajBoutons(const QTextCharFormat &format);
    void MajAlignement();
    void MajPressePapier();
    void AppliqueFormat(const QTextCharFormat &format);

    QActionGroup *m_alignements;
};
