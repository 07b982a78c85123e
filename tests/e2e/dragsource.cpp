// A drag source for the end-to-end tests, standing in for a file manager: a small window titled
// "kvdragsource" that starts a drag of "text/uri-list" as soon as a mouse button goes down on it,
// offering a copy, a move and a link and proposing the move (what a file manager does between
// folders of one disk). The list's bytes are the arguments, one URL each, joined with CR LF, so a
// test can offer what no file manager would build. When the drag has ended, the action the target
// answered ("copy", "move", "link" or "none") is written to the file named by -o.
//   kvdragsource -o RESULT URL...
#include <QApplication>
#include <QDrag>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QWidget>

#include <cstdio>
#include <cstring>

namespace {

class Source : public QWidget {
public:
    Source(QByteArray list, QString result) : list_(std::move(list)), result_(std::move(result))
    {
        setWindowTitle(QStringLiteral("kvdragsource"));
        resize(120, 80);
    }

protected:
    void mousePressEvent(QMouseEvent*) override
    {
        auto* drag = new QDrag(this);
        auto* data = new QMimeData();
        data->setData(QStringLiteral("text/uri-list"), list_);
        drag->setMimeData(data);
        const Qt::DropAction action =
            drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::MoveAction);
        const char* name = action == Qt::CopyAction   ? "copy"
                           : action == Qt::MoveAction ? "move"
                           : action == Qt::LinkAction ? "link"
                                                      : "none";
        QFile out(result_);
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.write(QByteArray(name) + "\n");
    }

private:
    QByteArray list_;
    QString result_;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 4 || std::strcmp(argv[1], "-o") != 0) {
        std::fprintf(stderr, "usage: kvdragsource -o RESULT URL...\n");
        return 2;
    }
    QByteArray list;
    for (int i = 3; i < argc; ++i)
        list += QByteArray(argv[i]) + "\r\n";
    Source source(list, QString::fromLocal8Bit(argv[2]));
    source.move(0, 0);
    source.show();
    return app.exec();
}
