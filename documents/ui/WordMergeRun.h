// documents/ui/WordMergeRun.h
#pragma once
#include <QStringList>
#include <functional>
class QWidget;
class TEcole;
class TEleve;
class TModeleDocument;

// The Word merge of one window: its field list, its school year, the run.
class TWordMergeRun
{
public:
    explicit TWordMergeRun(QWidget *owner); // owner of the progress window and message boxes
    ~TWordMergeRun();
    void SetEcole(TEcole *ecole);
    TEcole *Ecole() const;
    // One "placeholder=value" line per placeholder, in the table's order.
    const QStringList &Fields() const;
    // The merge of the model for the pupils (decimal identifiers, one a line),
    // extra "placeholder=value" lines applied after the window's own. True
    // when a result was opened or printed.
    bool GenerateWordDocument(TModeleDocument *model, const QStringList &pupilIds, bool showProgress,
                              bool openInWord, const QStringList *extraValues = nullptr);
    // The merge for one pupil with the caller's values (internships...);
    // works on its own copy of the field list.
    bool GenerateForPupil(TModeleDocument *model, TEleve *pupil, const QStringList &values, bool openInWord);

    // Where results go instead of the desktop's default application and the
    // printer: tests capture the result file (a .docx, or the PDF to print).
    using TResultHandler = std::function<bool(const QString &file)>;
    static void SetResultOpener(TResultHandler opener);   // empty: the desktop's default application
    static void SetResultPrinter(TResultHandler printer); // empty: LibreOffice PDF + the Qt print path

private:
    // The merge over a field list: the window's own, or a caller's copy.
    bool Run(TModeleDocument *model, const QStringList &pupilIds, bool showProgress, bool openInWord,
             const QStringList *extraValues, QStringList &fields);

    QWidget *Owner;
    TEcole *FEcole = nullptr;
    QStringList FFields;
};
