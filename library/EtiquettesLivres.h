#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class TExemplaire;
class TLivre;

// What one label carries, whatever the output: the book's title and the
// copy number without its hyphen.
struct TEtiquetteLivre
{
    QString Titre;
    QString CodeBarre;

    bool operator==(const TEtiquetteLivre &) const = default;
};

// Every copy (in copy order, withdrawn ones too) of each book, in the
// books' order.
QList<TEtiquetteLivre> EtiquettesDesLivres(const QList<TLivre *> &livres);
// The given copies of one book, in the order given.
QList<TEtiquetteLivre> EtiquettesDesExemplaires(const TLivre &livre, const QList<TExemplaire *> &exemplaires);

// The Zebra label printer is recognised by its model in the queue's name
// (case counts).
bool EstImprimanteZebra(const QString &imprimante);

// A printer entry as listed ("name on port"): the name before the first
// " on ", the port after it; without " on ", the whole text is the name.
struct TImprimantePort
{
    QString Nom;
    QString Port;

    bool operator==(const TImprimantePort &) const = default;
};
TImprimantePort SepareImprimantePort(const QString &entree);

// One ZPL label, in Windows-1252 as its ^CI27 declares: the title in a
// centred block, the number as a Codabar bar code and as text. A title
// holding "^" or "~" goes in hexadecimal escapes (^FH) in its own field, so
// that it cannot end the field or start a command; a character the code
// page lacks prints "?", a control character a space.
QByteArray LigneZpl(const TEtiquetteLivre &etiquette);
// All labels, each line followed by CR LF: one raw document.
QByteArray DocumentZpl(const QList<TEtiquetteLivre> &etiquettes);

// The label printer's engine: a label description is opened, its named
// objects get their texts, then the label is printed.
class ILabelEngine
{
public:
    virtual ~ILabelEngine();
    // False when the description cannot be read.
    virtual bool OpenLabel(const QString &fichier) = 0;
    // Whether the opened label has an object of this name.
    virtual bool FindObject(const QString &nom) = 0;
    // A text or a bar-code object's text.
    virtual void SetObjectText(const QString &nom, const QString &texte) = 0;
    // False, with ErrorText, when the printer refused the label.
    virtual bool Print(const QString &imprimante, const QString &port, int copies, int optionFinale) = 0;
    virtual QString ErrorText() const = 0;
};

// Raw output to a queue: one document of bytes the printer reads as they
// are.
class IRawPrinter
{
public:
    virtual ~IRawPrinter();
    // False, with ErrorText, when the queue or the job refused.
    virtual bool SendDocument(const QString &file, const QString &nomDocument, const QByteArray &donnees) = 0;
    virtual QString ErrorText() const = 0;
};

// The name of the raw spool document.
extern const QString kDocumentEtiquettes; // "Etiquettes Bibliothèque"
// The label description beside the program.
extern const QString kFichierEtiquetteLivre; // "EtiquetteLivre.LWL"

extern const QString kMsgPilotesDymo;
extern const QString kMsgModeleEtiquette;
extern const QString kMsgImprimanteEtiquettesA4;

// The label engine's run: the engine made on first need (`moteur` keeps it
// between runs; `cree` returns null when it cannot be made), the
// description of `dossierProgramme` opened, then one label each, on the
// printer entry's name and port. Messages for a missing engine, a missing
// or unreadable description (nothing printed), a missing object (that
// label skipped) and a refused label. The number of labels printed.
int ImprimeEtiquettesMoteur(std::unique_ptr<ILabelEngine> &moteur,
                            const std::function<std::unique_ptr<ILabelEngine>()> &cree,
                            const QString &dossierProgramme, const QString &entreeImprimante,
                            const QList<TEtiquetteLivre> &etiquettes);

// The Zebra's run: every label in one raw document on the queue. Nothing is
// sent without a label; a refusal is shown. True when the document left.
bool ImprimeEtiquettesZpl(IRawPrinter &imprimante, const QString &file,
                          const QList<TEtiquetteLivre> &etiquettes);
